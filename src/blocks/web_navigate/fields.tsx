// The web address block's editor: browser, address and new tab.
import { ExprInput } from '../../fields/ExprField';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import { BROWSERS, type WebNavigateParams } from './model';

/** The browser a web block acts on. */
export function BrowserSelect({ value, disabled, onChange }: { value: string; disabled: boolean; onChange: (browser: string) => void }) {
  return (
    <select value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)} className={FIELD_CLASS}>
      {BROWSERS.map((b) => (
        <option key={b} value={b}>
          {b}
        </option>
      ))}
    </select>
  );
}

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebNavigateParams>) {
  return (
    <div className="flex flex-col gap-2">
      <BrowserSelect value={params.browser} disabled={disabled} onChange={(browser) => update((p) => ({ ...p, browser }))} />
      <ExprInput
        fieldId={`web-navigate-url-${deps.currentBlockId || 'x'}`}
        value={params.url}
        onChange={(url) => update((p) => ({ ...p, url }))}
        disabled={disabled}
        placeholder="https://… 또는 {{ $json.url }}"
      />
      <label className="flex items-center gap-2 text-xs text-[#f2f2f4]">
        <input type="checkbox" checked={params.newTab} disabled={disabled} onChange={(e) => update((p) => ({ ...p, newTab: e.target.checked }))} />
        새 탭에서 열기
      </label>
      <p className="text-[9px] text-[#636366]">끄면 현재 활성 탭에서 URL만 바꿉니다.</p>
    </div>
  );
}
