import { FileSearch } from 'lucide-react';
import { ExprInput } from '../../components/ExprField';
import { formatStepOutput } from '../../lib/expr';
import { parseWebExtractParams, serializeWebExtractParams, type WebExtractParams } from '../../lib/blockParams';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../ui';

export const BROWSER_OPTIONS: readonly [string, string][] = [
  ['Google Chrome', 'Chrome'],
  ['Safari', 'Safari'],
];

export const KINDS: readonly [string, string][] = [
  ['og', 'OG 태그'],
  ['links', '링크'],
  ['images', '이미지'],
  ['text', '본문 텍스트'],
  ['html', 'HTML 일부'],
  ['all', '전체 요약'],
];

export const OUTPUTS: readonly [string, string][] = [
  ['log', '로그'],
  ['clipboard', '클립보드'],
  ['notification', '알림'],
];

function Options({ list }: { list: readonly [string, string][] }) {
  return (
    <>
      {list.map(([value, text]) => (
        <option key={value} value={value}>
          {text}
        </option>
      ))}
    </>
  );
}

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebExtractParams>) {
  const third = FIELD_CLASS.replace('w-full', 'flex-1 min-w-0');
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <select aria-label="browser" value={params.browser} disabled={disabled} onChange={(e) => update((p) => ({ ...p, browser: e.target.value }))} className={third}>
          <Options list={BROWSER_OPTIONS} />
        </select>
        <select aria-label="kind" value={params.kind} disabled={disabled} onChange={(e) => update((p) => ({ ...p, kind: e.target.value }))} className={third}>
          <Options list={KINDS} />
        </select>
        <select aria-label="output" value={params.output} disabled={disabled} onChange={(e) => update((p) => ({ ...p, output: e.target.value }))} className={third}>
          <Options list={OUTPUTS} />
        </select>
      </div>
      <ExprInput
        fieldId={`web-extract-selector-${deps.currentBlockId || 'x'}`}
        value={params.selector}
        onChange={(selector) => update((p) => ({ ...p, selector }))}
        disabled={disabled}
        placeholder="CSS 선택자 (선택, 예: article h1)"
      />
    </div>
  );
}

/** The page's answer as step data: a list is kept under items, so that $json always has keys. */
export function extractOutput(result: BlockResult): BlockResult {
  if (!result.ok || !result.output) return result;
  let value: unknown = result.output;
  try {
    value = JSON.parse(result.output);
  } catch {
    // not JSON: kept as text
  }
  const output = formatStepOutput(Array.isArray(value) ? { items: value } : value);
  return output ? { ok: true, output } : { ok: true };
}

export default createParsedBlockModule<WebExtractParams>({
  meta: {
    type: 'web_extract',
    label: '웹 정보 추출',
    hint: 'OG·링크·이미지·본문',
    defaultTitle: '웹 정보 추출',
    group: '웹',
    release: 2,
  },
  icon: FileSearch,
  defaultParams: { browser: 'Google Chrome', kind: 'og', selector: '', output: 'log' },
  parse: parseWebExtractParams,
  serialize: serializeWebExtractParams,
  Fields,
  async execute(p) {
    return extractOutput(await invokeOrFail('web_extract', { browser: p.browser, kind: p.kind, selector: p.selector, output: p.output }));
  },
});
