import { CodeXml } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { buildScriptCommand, parseScriptParams, serializeScriptParams, type ScriptParams } from './model';
import { errorText, safeInvoke } from '../../lib/shellBridge';
import { onFirstUse } from '../../lib/loadOnUse';
import { schemaRow as row } from '../../lib/stepSchemas';
import { createParsedBlockModule } from '../factory';
import { nativeShellGuard } from '../../lib/invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** What a script printed, as step data: its JSON, the JSON that ends it, or the text itself. */
export function scriptOutput(answer: string): string {
  const text = answer.trim();
  if (!text) return formatStepOutput({ value: '', stdout: '' });
  const whole = parseJson(text);
  if (whole.ok) return formatStepOutput(whole.value);
  const brace = text.indexOf('{');
  const bracket = text.indexOf('[');
  const start = brace < 0 ? bracket : bracket < 0 ? brace : Math.min(brace, bracket);
  if (start >= 0) {
    const tail = parseJson(text.slice(start));
    if (tail.ok) return formatStepOutput(tail.value);
  }
  return formatStepOutput({ value: text, stdout: text });
}

// The editor loads when such a block is first opened.
const Fields = onFirstUse<ParsedFieldsProps<ScriptParams>>(() => import('./fields'));

export default createParsedBlockModule<ScriptParams>({
  meta: {
    type: 'script',
    label: '스크립트',
    hint: 'Python / Bash 코드 실행',
    en: { label: 'Script', hint: 'Run Python / Bash' },
    defaultTitle: '스크립트',
    group: 'script',
    release: 1,
  },
  icon: CodeXml,
  defaultParams: { runtime: 'python3', code: 'print("hello from Larkspur")\n' },
  parse: parseScriptParams,
  serialize: serializeScriptParams,
  Fields,
  outputSchema: () => [
    row('ok', 'boolean'),
    row('count', 'number'),
    row('files', 'array', '변환된 파일명 배열'),
    row('dst', 'string'),
    row('sheetReady', 'boolean', '시트 파싱 스크립트'),
    row('fileName', 'string'),
  ],
  validate: (p) => (p.code.trim() ? undefined : { ok: false, error: '스크립트 코드가 비어 있습니다.' }),
  // Reads the command's own answer: the normalised output of invokeOrFail would hide a JSON tail.
  async execute(p): Promise<BlockResult> {
    const refused = await nativeShellGuard();
    if (refused) return refused;
    let answer: unknown;
    try {
      answer = await safeInvoke('execute_shell_command', { command: buildScriptCommand(p.runtime, p.code) });
    } catch (e) {
      return { ok: false, error: errorText(e) };
    }
    const output = scriptOutput(typeof answer === 'string' ? answer : answer == null ? '' : JSON.stringify(answer));
    return output ? { ok: true, output } : { ok: true };
  },
});
