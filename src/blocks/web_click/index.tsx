import { MousePointerClick } from 'lucide-react';
import { parseWebClickParams, serializeWebClickParams, type WebClickParams } from './model';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { ParsedFieldsProps } from '../types';
import { buildClickScript } from './script';
import { onFirstUse } from '../../lib/loadOnUse';

export const SELECTOR_NOT_FOUND_TEXT = (selector: string) => `selector를 찾지 못함: ${selector}`;
export const NOTHING_TO_CLICK_TEXT = 'selector 또는 좌표가 필요합니다.';

// The editor loads when a block of this rarely used type is first opened.
const Fields = onFirstUse<ParsedFieldsProps<WebClickParams>>(() => import('./fields'));

export default createParsedBlockModule<WebClickParams>({
  meta: {
    type: 'web_click',
    label: '웹 요소 클릭',
    hint: 'CSS selector 우선 · 좌표 폴백',
    en: { label: 'Click on page', hint: 'CSS selector first · point fallback' },
    defaultTitle: '웹 요소 클릭',
    group: 'web',
    release: 2,
  },
  icon: MousePointerClick,
  defaultParams: { browser: 'Google Chrome', selector: '', x: 0, y: 0, btn: 'left' },
  parse: parseWebClickParams,
  serialize: serializeWebClickParams,
  Fields,
  async execute(p) {
    const selector = p.selector.trim();
    const hasPoint = p.x !== 0 || p.y !== 0;
    const clickPoint = () => invokeOrFail('move_and_click_mouse', { x: p.x, y: p.y, button: p.btn });
    if (!selector) return hasPoint ? clickPoint() : { ok: false, error: NOTHING_TO_CLICK_TEXT };
    const clicked = await invokeOrFail('web_click_selector', { browser: p.browser, script: buildClickScript(selector) });
    if (clicked.ok && (clicked.output ?? '').includes('NOT_FOUND')) {
      return hasPoint ? clickPoint() : { ok: false, error: SELECTOR_NOT_FOUND_TEXT(selector) };
    }
    return clicked;
  },
});
