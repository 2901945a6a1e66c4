// The page-load wait block's editor: how to wait, which browser and for how long.
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import { BROWSER_OPTIONS } from '../web_extract/model';
import { MODES, type WebLoadingWaitParams } from './model';

const timeoutOf = (text: string) => {
  const n = parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? 20 : n;
};

export default function Fields({ params, disabled, update }: ParsedFieldsProps<WebLoadingWaitParams>) {
  return (
    <div className="flex items-center gap-2">
      <select aria-label="mode" value={params.mode} disabled={disabled} onChange={(e) => update((p) => ({ ...p, mode: e.target.value }))} className={FIELD_CLASS.replace('w-full', 'flex-1 min-w-0')}>
        {MODES.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
      <select aria-label="browser" value={params.browser} disabled={disabled} onChange={(e) => update((p) => ({ ...p, browser: e.target.value }))} className={FIELD_CLASS.replace('w-full', 'flex-1 min-w-0')}>
        {BROWSER_OPTIONS.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
      <input type="number" aria-label="timeout" value={params.timeout} disabled={disabled} onChange={(e) => update((p) => ({ ...p, timeout: timeoutOf(e.target.value) }))} className={FIELD_CLASS.replace('w-full', 'w-20')} />
    </div>
  );
}
