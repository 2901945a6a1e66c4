// The web address block's value and the browsers a web block drives: "browser:Safari;url:https://…;newTab:1".
import { orDefault, readPieces } from '../../lib/blockParams';

/** The page a web_navigate block opens when its url is empty. */
export const DEFAULT_WEB_URL = 'https://www.google.com';

/** The browsers a web block drives, by the name the native commands take. */
export const BROWSERS = ['Google Chrome', 'Safari'] as const;

export interface WebNavigateParams {
  browser: string;
  url: string;
  newTab: boolean;
}

const KEYS = ['browser', 'url', 'newTab'];

export function parseWebNavigateParams(value: string): WebNavigateParams {
  const m = readPieces(value, ';', 'first', KEYS);
  const t = m.get('newTab');
  return {
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    url: orDefault(m.get('url'), DEFAULT_WEB_URL),
    newTab: t === '1' || t === 'true' || t === 'yes',
  };
}

export function serializeWebNavigateParams(p: WebNavigateParams): string {
  return `browser:${p.browser};url:${p.url};newTab:${p.newTab ? '1' : '0'}`;
}
