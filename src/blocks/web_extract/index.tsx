import { FileSearch } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { parseWebExtractParams, serializeWebExtractParams, type WebExtractParams } from './model';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';
import { schemaRow as row, stringRows, type OutputSchemaField } from '../../lib/stepSchemas';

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

/** The keys of a run's answer, by the kind of information asked for. */
function extractSchema(p: WebExtractParams): OutputSchemaField[] {
  if (p.kind === 'text') return [row('text', 'string', '본문 텍스트')];
  if (p.kind === 'html') return [row('html', 'string', 'HTML 조각')];
  if (p.kind === 'links') return [row('items', 'array', '링크 배열'), row('items[0].text', 'string'), row('items[0].href', 'string')];
  if (p.kind === 'images') return [row('items', 'array', '이미지 배열'), row('items[0].alt', 'string'), row('items[0].src', 'string')];
  if (p.kind === 'og') return stringRows('title', 'url', 'ogTitle', 'ogDescription', 'ogImage', 'description');
  return stringRows('title', 'url', 'og.title', 'og.description', 'textPreview');
}

export default createParsedBlockModule<WebExtractParams>({
  meta: {
    type: 'web_extract',
    label: '웹 정보 추출',
    hint: 'OG·링크·이미지·본문',
    en: { label: 'Extract from page', hint: 'OG · links · images · text' },
    defaultTitle: '웹 정보 추출',
    group: 'web',
    release: 2,
  },
  icon: FileSearch,
  defaultParams: { browser: 'Google Chrome', kind: 'og', selector: '', output: 'log' },
  parse: parseWebExtractParams,
  serialize: serializeWebExtractParams,
  Fields,
  outputSchema: extractSchema,
  async execute(p) {
    return extractOutput(await invokeOrFail('web_extract', { browser: p.browser, kind: p.kind, selector: p.selector, output: p.output }));
  },
});
