// The mouse click block's editor: the point, the button and picking the point on screen.
import { Crosshair } from 'lucide-react';
import type { MouseClickParams } from './model';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';

const whole = (text: string) => {
  const n = parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
};

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<MouseClickParams>) {
  const num = FIELD_CLASS.replace('w-full', 'w-20');
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <input type="number" placeholder="X" value={params.x} disabled={disabled} onChange={(e) => update((p) => ({ ...p, x: whole(e.target.value) }))} className={num} />
        <input type="number" placeholder="Y" value={params.y} disabled={disabled} onChange={(e) => update((p) => ({ ...p, y: whole(e.target.value) }))} className={num} />
        <select value={params.btn} disabled={disabled} onChange={(e) => update((p) => ({ ...p, btn: e.target.value }))} className={FIELD_CLASS.replace('w-full', 'w-28')}>
          <option value="left">좌클릭</option>
          <option value="right">우클릭</option>
        </select>
      </div>
      <button
        type="button"
        disabled={disabled}
        title="Command+C를 누른 채 클릭한 좌표로 설정"
        onClick={() => deps.onStartCapture()}
        className="flex h-8 items-center justify-center gap-1.5 rounded-lg bg-white/[0.06] text-xs text-[#f2f2f4] ring-1 ring-white/8 hover:bg-white/[0.1] disabled:opacity-50"
      >
        <Crosshair size={14} />
        클릭 좌표 설정하기
      </button>
    </div>
  );
}
