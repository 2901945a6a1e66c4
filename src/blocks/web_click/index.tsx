import { MousePointerClick } from 'lucide-react';
import { ExprInput } from '../../components/ExprField';
import { parseWebClickParams, serializeWebClickParams, type WebClickParams } from '../../lib/blockParams';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../invoke';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../ui';
import { BROWSERS } from '../web_navigate';
import { buildClickScript } from './script';

export const SELECTOR_NOT_FOUND_TEXT = (selector: string) => `selector를 찾지 못함: ${selector}`;
export const NOTHING_TO_CLICK_TEXT = 'selector 또는 좌표가 필요합니다.';

const whole = (text: string) => {
  const n = parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
};

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebClickParams>) {
  const num = FIELD_CLASS.replace('w-full', 'w-20');
  return (
    <div className="flex flex-col gap-2">
      <select value={params.browser} disabled={disabled} onChange={(e) => update((p) => ({ ...p, browser: e.target.value }))} className={FIELD_CLASS}>
        {BROWSERS.map((b) => (
          <option key={b} value={b}>
            {b}
          </option>
        ))}
      </select>
      <ExprInput
        fieldId={`web-click-selector-${deps.currentBlockId || 'x'}`}
        value={params.selector}
        onChange={(selector) => update((p) => ({ ...p, selector }))}
        disabled={disabled}
        placeholder="CSS selector (우선) 또는 {{ $json.selector }}"
      />
      <div className="flex items-center gap-2">
        <input type="number" placeholder="x 폴백" value={params.x} disabled={disabled} onChange={(e) => update((p) => ({ ...p, x: whole(e.target.value) }))} className={num} />
        <input type="number" placeholder="y 폴백" value={params.y} disabled={disabled} onChange={(e) => update((p) => ({ ...p, y: whole(e.target.value) }))} className={num} />
        <select value={params.btn} disabled={disabled} onChange={(e) => update((p) => ({ ...p, btn: e.target.value }))} className={FIELD_CLASS.replace('w-full', 'w-24')}>
          <option value="left">left</option>
          <option value="right">right</option>
        </select>
      </div>
      <p className="text-[9px] text-[#636366]">selector가 있으면 JS 클릭, 없으면 좌표 폴백</p>
    </div>
  );
}

export default createParsedBlockModule<WebClickParams>({
  meta: {
    type: 'web_click',
    label: '웹 요소 클릭',
    hint: 'CSS selector 우선 · 좌표 폴백',
    defaultTitle: '웹 요소 클릭',
    group: '웹',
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
