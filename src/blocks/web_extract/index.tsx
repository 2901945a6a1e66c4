import { FileSearch } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { parseWebExtractParams, serializeWebExtractParams, type WebExtractParams } from '../../lib/blockParams';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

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

// The editor loads when a block of this rarely used type is first opened.
const Fields = onFirstUse<ParsedFieldsProps<WebExtractParams>>(() => import('./fields'));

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
