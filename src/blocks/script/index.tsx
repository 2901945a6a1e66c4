import { CodeXml } from 'lucide-react';
import { ExprTextarea } from '../../components/ExprField';
import { formatStepOutput } from '../../lib/expr';
import { buildScriptCommand, parseScriptParams, serializeScriptParams, type ScriptParams } from '../../lib/blockParams';
import { errorText, safeInvoke } from '../../lib/shellBridge';
import { createParsedBlockModule } from '../factory';
import { nativeShellGuard } from '../invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../ui';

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

const PLACEHOLDERS: Record<ScriptParams['runtime'], string> = {
  bash: '#!/bin/bash\necho hello',
  python3: '# Python\nprint("hello")',
};

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<ScriptParams>) {
  return (
    <div className="flex flex-col gap-2">
      <select
        value={params.runtime}
        disabled={disabled}
        onChange={(e) => update((p) => ({ ...p, runtime: e.target.value === 'bash' ? 'bash' : 'python3' }))}
        className={FIELD_CLASS}
      >
        <option value="python3">Python 3</option>
        <option value="bash">Bash</option>
      </select>
      <ExprTextarea
        fieldId={`script-${deps.currentBlockId || 'x'}`}
        value={params.code}
        onChange={(code) => update((p) => ({ ...p, code }))}
        disabled={disabled}
        rows={10}
        placeholder={PLACEHOLDERS[params.runtime]}
        className={FIELD_CLASS.replace('h-8', 'py-2 font-mono resize-y min-h-[160px]')}
      />
      <p className="text-[9px] text-[#8e8e93]">
        {'stdout가 다음 스텝 output이 됩니다. '}
        <code>{'{{ $json.x }}'}</code>
        {' 템플릿 지원 · Pillow 등 로컬에 설치된 패키지 사용 가능.'}
      </p>
    </div>
  );
}

export default createParsedBlockModule<ScriptParams>({
  meta: {
    type: 'script',
    label: '스크립트',
    hint: 'Python / Bash 코드 실행',
    defaultTitle: '스크립트',
    group: '스크립트',
    release: 1,
  },
  icon: CodeXml,
  defaultParams: { runtime: 'python3', code: 'print("hello from Larkspur")\n' },
  parse: parseScriptParams,
  serialize: serializeScriptParams,
  Fields,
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
