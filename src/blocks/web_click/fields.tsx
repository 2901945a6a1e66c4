// The web click block's editor: browser, selector and the point to click without one.
import { ExprInput } from '../../fields/ExprField';
import type { WebClickParams } from './model';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import { BrowserSelect } from '../web_navigate/fields';

const whole = (text: string) => {
  const n = parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
};

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebClickParams>) {
  const num = FIELD_CLASS.replace('w-full', 'w-20');
  return (
    <div className="flex flex-col gap-2">
      <BrowserSelect value={params.browser} disabled={disabled} onChange={(browser) => update((p) => ({ ...p, browser }))} />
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
