import { GitBranch } from 'lucide-react';
import { buildStepContext, evaluateExpression, formatStepOutput, type StepContext } from '../../lib/expr';
import { parseIfParams, serializeIfParams, type IfParams } from './model';
import { onFirstUse } from '../../lib/loadOnUse';
import { schemaRow as row } from '../../lib/stepSchemas';
import { createParsedBlockModule } from '../factory';
import type { BlockResult, ParsedFieldsProps } from '../types';

const messageOf = (e: unknown) =>
  e && typeof e === 'object' && 'message' in e ? String((e as { message: unknown }).message) : String(e);

/** The expression to evaluate: one whole template is unwrapped, anything else stands as it is. */
export function conditionSource(stored: string): string {
  const text = stored.trim();
  const whole = /^\{\{([\s\S]*)\}\}$/.exec(text);
  // "{{ a }} > {{ b }}" is not one template: the first "}}" ends a template
  if (whole && !whole[1].includes('}}')) return whole[1].trim();
  return text;
}

export function evaluateCondition(stored: string, ctx: StepContext): boolean {
  const source = conditionSource(stored);
  return source ? !!evaluateExpression(source, ctx) : false;
}

function ifOutput(pass: boolean, expression: string, $json: unknown): string {
  const own = { pass, branch: pass ? 'true' : 'false', expression };
  const isObject = $json !== null && typeof $json === 'object' && !Array.isArray($json);
  return formatStepOutput(isObject ? { ...own, ...($json as Record<string, unknown>) } : { ...own, value: $json });
}

// The editor loads when such a block is first opened.
const Fields = onFirstUse<ParsedFieldsProps<IfParams>>(() => import('./fields'));

export default createParsedBlockModule<IfParams>({
  meta: {
    type: 'if',
    label: 'IF 조건',
    hint: 'true / false 분기로 실행 경로 선택',
    en: { label: 'IF', hint: 'Branch true / false' },
    defaultTitle: 'IF',
    group: 'flow',
    release: 1,
  },
  icon: GitBranch,
  defaultParams: { expression: '$json.sheetReady' },
  parse: parseIfParams,
  serialize: serializeIfParams,
  Fields,
  // The expression is the condition itself, not a text with templates to fill in.
  resolveTemplates: false,
  outputSchema: () => [row('pass', 'boolean'), row('branch', 'string', 'true | false'), row('expression', 'string')],
  // A run's branch names the one its following blocks hang from.
  outputHandles: ['true', 'false'],
  validate: (p) => (p.expression.trim() ? undefined : { ok: false, error: '조건 표현식이 비어 있습니다.' }),
  async execute(p, _block, context): Promise<BlockResult> {
    const ctx = context.stepContext ?? buildStepContext([]);
    let pass: boolean;
    try {
      pass = evaluateCondition(p.expression, ctx);
    } catch (e) {
      return { ok: false, error: `조건 평가 실패: ${messageOf(e)}` };
    }
    const branch = pass ? 'true' : 'false';
    context.log?.(pass ? `조건 참 → true 분기 (${p.expression})` : `조건 거짓 → false 분기 (${p.expression})`);
    return { ok: true, branch, output: ifOutput(pass, p.expression, ctx.$json) };
  },
});
