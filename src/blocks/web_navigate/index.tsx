import { Link2 } from 'lucide-react';
import { ExprInput } from '../../components/ExprField';
import { DEFAULT_WEB_URL, parseWebNavigateParams, serializeWebNavigateParams, type WebNavigateParams } from '../../lib/blockParams';
import { createParsedBlockModule } from '../factory';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../ui';

export const URL_BLANK_TEXT = 'URL이 비어 있습니다.';

/** The browsers a web block drives, by the name the native commands take. */
export const BROWSERS = ['Google Chrome', 'Safari'] as const;

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebNavigateParams>) {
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

export default createParsedBlockModule<WebNavigateParams>({
  meta: {
    type: 'web_navigate',
    label: '웹 URL 열기',
    hint: '브라우저 주소창 이동',
    defaultTitle: '웹 URL 열기',
    group: '웹',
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
