import { Star } from 'lucide-react';
import { useState } from 'react';
import { parseFavoriteParams, serializeFavoriteParams, type FavoriteParams } from './model';
import { formatStepOutput } from '../../lib/expr';
import { openFavorite } from '../../lib/favoriteOpen';
import { loadFavorites, type FavoriteItem } from '../../lib/favorites';
import { requestFavoritePick } from '../../lib/favoritePickerBridge';
import { createParsedBlockModule } from '../factory';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { onFirstOpen } from '../../lib/loadOnUse';

const FavoritesManagerModal = onFirstOpen(() => import('./FavoritesManagerModal'));

export const NO_FAVORITES_TEXT = '저장된 즐겨찾기가 없습니다. 노드 설정에서 「관리」로 추가하세요.';
export const WAITING_TEXT = '즐겨찾기 목록을 기다리는 중…';
export const CANCELLED_TEXT = '즐겨찾기 선택이 취소되었습니다.';

/** The block's own output: which favourite was opened, not what the command answered. */
export function favoriteOutput(item: FavoriteItem): string {
  return formatStepOutput({
    ok: true,
    kind: item.kind,
    title: item.title,
    appName: item.appName ?? null,
    url: item.url ?? null,
    browser: item.browser ?? null,
    chromeProfileDir: item.chromeProfileDir ?? null,
  });
}

function Fields({ disabled, deps }: ParsedFieldsProps<FavoriteParams>) {
  const [count, setCount] = useState(() => loadFavorites().length);
  const [managing, setManaging] = useState(false);
  return (
    <div className="flex flex-col gap-3">
      <p className="text-[11px] leading-relaxed text-[#c7c7cc]">실행 시 즐겨찾기 목록 모달이 열립니다. 항목을 클릭하면 저장된 설정대로 앱·사이트가 열립니다.</p>
      <div className="flex items-center justify-between gap-2">
        <span className="text-[11px] text-[#8e8e93]" data-testid="favorite-count">
          {`저장됨 ${count}개`}
        </span>
        <button
          type="button"
          disabled={disabled}
          onClick={() => setManaging(true)}
          className="h-7 rounded-md bg-[#ffd60a]/15 px-3 text-[11px] font-medium text-[#ffd60a] hover:bg-[#ffd60a]/25 disabled:opacity-50"
        >
          즐겨찾기 관리
        </button>
      </div>
      <FavoritesManagerModal
        open={managing}
        onClose={() => {
          setManaging(false);
          setCount(loadFavorites().length);
        }}
        installedApps={deps.installedApps}
        onAppsUpdate={deps.onAppsUpdate}
      />
    </div>
  );
}

// The favourite is chosen by the user each time the block runs; the stored id is never read.
export default createParsedBlockModule<FavoriteParams>({
  meta: {
    type: 'favorite',
    label: '즐겨찾기',
    hint: '실행 시 목록에서 선택해 열기',
    en: { label: 'Favorites', hint: 'Pick from your list at run time' },
    defaultTitle: '즐겨찾기',
    group: 'app',
    release: 1,
  },
  icon: Star,
  defaultParams: { favoriteId: '' },
  parse: parseFavoriteParams,
  serialize: serializeFavoriteParams,
  Fields,
  async execute(_p, _block, context): Promise<BlockResult> {
    if (loadFavorites().length === 0) return { ok: false, error: NO_FAVORITES_TEXT };
    context.log?.(WAITING_TEXT);
    const item = await requestFavoritePick();
    if (!item) return { ok: false, error: CANCELLED_TEXT };
    const opened = await openFavorite(item);
    if (!opened.ok) return opened;
    return { ok: true, output: favoriteOutput(item) };
  },
});
