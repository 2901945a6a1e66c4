// The web extract block's value and its choices: "browser:Google Chrome;kind:og;selector:;output:log".
import { orDefault, readPieces } from '../../lib/blockParams';

export interface WebExtractParams {
  browser: string;
  kind: string;
  selector: string;
  output: string;
}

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

const KEYS = ['browser', 'kind', 'selector', 'output'];

export function parseWebExtractParams(value: string): WebExtractParams {
  const m = readPieces(value, ';', 'first', KEYS);
  return {
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    kind: orDefault(m.get('kind'), 'og'),
    selector: m.get('selector') ?? '',
    output: orDefault(m.get('output'), 'log'),
  };
}

export function serializeWebExtractParams(p: WebExtractParams): string {
  return `browser:${p.browser};kind:${p.kind};selector:${p.selector};output:${p.output}`;
}
