import { Link2 } from 'lucide-react';
import { DEFAULT_WEB_URL, parseWebNavigateParams, serializeWebNavigateParams, type WebNavigateParams } from './model';
import { createParsedBlockModule } from '../factory';
import type { ParsedFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

export const URL_BLANK_TEXT = 'URL이 비어 있습니다.';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<ParsedFieldsProps<WebNavigateParams>>(() => import('./fields'));

export default createParsedBlockModule<WebNavigateParams>({
  meta: {
    type: 'web_navigate',
    label: '웹 URL 열기',
    hint: '브라우저 주소창 이동',
    en: { label: 'Open URL', hint: 'Open a URL in the browser' },
    defaultTitle: '웹 URL 열기',
    group: 'web',
    release: 1,
  },
  icon: Link2,
  defaultParams: { browser: 'Google Chrome', url: DEFAULT_WEB_URL, newTab: false },
  parse: parseWebNavigateParams,
  serialize: serializeWebNavigateParams,
  Fields,
  validate: (p) => (p.url.trim() ? undefined : { ok: false, error: URL_BLANK_TEXT }),
  invokeCommand: 'web_navigate',
  getInvokeArgs: (p) => ({ browser: p.browser, url: p.url, newTab: p.newTab }),
});
