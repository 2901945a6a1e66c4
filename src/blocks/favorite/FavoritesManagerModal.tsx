// Editing the favourites: a list on the left, details or the editor of one entry on the right.
import { Star } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useChromeProfiles } from './useChromeProfiles';
import { dialogText as t } from '../../i18n/dialogs';
import { urlProblem } from '../../lib/favoriteOpen';
import {
  describeFavorite,
  favoriteShortcutLabel,
  findShortcutClash,
  loadFavorites,
  newFavorite,
  removeFavorite,
  saveFavorites,
  upsertFavorite,
  type FavoriteItem,
  type FavoriteKind,
} from '../../lib/favorites';
import type { InstalledApp } from '../../lib/installedApp';
import AppPicker from '../../fields/AppPicker';
import { FavoriteShortcutRecorder } from './FavoriteShortcutRecorder';
import { ListDialog, ListDialogRow } from '../../fields/ListDialog';
import { GHOST_BUTTON, ListRowActions, SMALL_BUTTON } from '../../fields/ListRowActions';

const INPUT =
  'w-full h-8 px-2.5 rounded-lg text-xs bg-[#1a1a1d] ring-1 ring-white/8 text-[#f2f2f4] focus:outline-none focus:ring-white/20';
const SMALL = SMALL_BUTTON;
const GHOST = GHOST_BUTTON;

export interface FavoritesManagerModalProps {
  open: boolean;
  onClose: () => void;
  installedApps?: InstalledApp[];
  onAppsUpdate?: (path: string, iconDataUrl: string) => void;
}

export default function FavoritesManagerModal({ open, onClose, installedApps = [], onAppsUpdate }: FavoritesManagerModalProps) {
  const [items, setItems] = useState<FavoriteItem[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [draft, setDraft] = useState<FavoriteItem | null>(null);
  const [confirmId, setConfirmId] = useState<string | null>(null);
  const [urlError, setUrlError] = useState('');
  const { profiles, error: profileError } = useChromeProfiles(open);

  useEffect(() => {
    if (!open) return;
    const list = loadFavorites();
    setItems(list);
    setSelectedId(list[0]?.id ?? null);
    setDraft(null);
    setConfirmId(null);
    setUrlError('');
  }, [open]);

  if (!open) return null;

  const selected = items.find((f) => f.id === selectedId) ?? null;
  const clash = draft?.shortcut ? findShortcutClash(items, draft.shortcut, draft.id) : undefined;

  const commit = (next: FavoriteItem[]) => {
    saveFavorites(next);
    setItems(next);
  };
  const add = (kind: FavoriteKind) => {
    const item = newFavorite(kind);
    commit(upsertFavorite(items, item));
    setSelectedId(item.id);
    setDraft({ ...item });
    setConfirmId(null);
    setUrlError('');
  };
  const edit = (item: FavoriteItem) => {
    setSelectedId(item.id);
    setDraft({ ...item });
    setUrlError('');
  };
  const remove = (id: string) => {
    const next = removeFavorite(items, id);
    commit(next);
    setSelectedId(next[0]?.id ?? null);
    setConfirmId(null);
    setDraft(null);
  };
  const patch = (p: Partial<FavoriteItem>) => setDraft((d) => (d ? { ...d, ...p } : d));
  const save = () => {
    if (!draft) return;
    const title = draft.title.trim();
    if (!title) return;
    if (draft.kind === 'app' && !(draft.appName ?? '').trim()) return;
    if (draft.kind === 'website') {
      if (!(draft.url ?? '').trim()) return;
      const problem = urlProblem(draft.url);
      setUrlError(problem ?? '');
      if (problem) return;
    }
    if (clash) return;
    commit(upsertFavorite(items, { ...draft, title }));
    setSelectedId(draft.id);
    setDraft(null);
  };

  const kindButton = (kind: FavoriteKind, text: string) => (
    <button
      type="button"
      data-kind={kind}
      aria-pressed={draft?.kind === kind}
      onClick={() =>
        patch(
          kind === 'website'
            ? { kind, url: draft?.url || 'https://', browser: draft?.browser || 'Google Chrome' }
            : { kind, appName: draft?.appName || 'Safari' },
        )
      }
      className={SMALL + (draft?.kind === kind ? ' bg-[#ffd60a]/20 text-[#ffd60a]' : ' bg-white/[0.06] text-[#d1d1d6] hover:bg-white/[0.12]')}
    >
      {text}
    </button>
  );

  const profileOptions =
    draft && draft.chromeProfileDir && !profiles.some((p) => p.directory === draft.chromeProfileDir)
      ? [...profiles, { directory: draft.chromeProfileDir, name: draft.chromeProfileName || draft.chromeProfileDir }]
      : profiles;

  const editor = draft && (
    <div className="flex flex-col gap-3" data-testid="favorite-editor">
      <div className="flex gap-1.5">
        {kindButton('website', t('favorites.addWebsite'))}
        {kindButton('app', t('favorites.addApp'))}
      </div>
      <input className={INPUT} value={draft.title} placeholder={t('favorites.titlePlaceholder')} onChange={(e) => patch({ title: e.target.value })} data-testid="favorite-title" />
      {draft.kind === 'app' ? (
        <AppPicker
          value={draft.appName ?? ''}
          apps={installedApps}
          onAppsUpdate={onAppsUpdate}
          // the title follows the name while it is the default, blank or the name it was given before, so a
          // name typed key by key names it whole
          onChange={(name) => patch({ appName: name, ...(draft.title === '새 앱' || !draft.title.trim() || draft.title === draft.appName ? { title: name } : {}) })}
        />
      ) : (
        <>
          <input
            className={INPUT}
            value={draft.url ?? ''}
            placeholder="https://…"
            onChange={(e) => {
              patch({ url: e.target.value });
              setUrlError('');
            }}
            data-testid="favorite-url"
          />
          {urlError && <div className="text-[10px] text-[#ff6961]" data-testid="favorite-url-error">{urlError}</div>}
          <select className={INPUT} value={draft.browser} onChange={(e) => patch({ browser: e.target.value === 'Safari' ? 'Safari' : 'Google Chrome' })} data-testid="favorite-browser">
            <option value="Google Chrome">Google Chrome</option>
            <option value="Safari">Safari</option>
          </select>
          {draft.browser === 'Google Chrome' && (
            <label className="flex flex-col gap-1 text-[11px] font-medium text-[#d1d1d6]">
              {t('favorites.chromeProfile')}
              <select
                className={INPUT}
                value={draft.chromeProfileDir ?? 'Default'}
                data-testid="favorite-profile"
                onChange={(e) => {
                  const dir = e.target.value;
                  patch({ chromeProfileDir: dir, chromeProfileName: profiles.find((p) => p.directory === dir)?.name ?? dir });
                }}
              >
                {profileOptions.map((p) => (
                  <option key={p.directory} value={p.directory}>{`${p.name} (${p.directory})`}</option>
                ))}
              </select>
              {profileError && <span className="text-[10px] font-normal text-[#ff6961]" data-testid="favorite-profile-error">{profileError}</span>}
            </label>
          )}
        </>
      )}
      <FavoriteShortcutRecorder draft={draft} clash={clash} onChange={(shortcut) => patch({ shortcut })} />
      <div className="flex gap-2">
        <button type="button" className={SMALL + ' bg-[#ffd60a] text-[#1c1c1e] hover:bg-[#ffe04a]'} onClick={save}>
          {t('lists.save')}
        </button>
        <button type="button" className={GHOST} onClick={() => { setDraft(null); setUrlError(''); }}>
          {t('lists.cancel')}
        </button>
      </div>
    </div>
  );

  const details = selected ? (
    <div className="flex flex-col gap-2 text-xs text-[#d1d1d6]" data-testid="favorite-details">
      <div className="text-sm font-semibold text-[#f2f2f4]">{selected.title}</div>
      {selected.kind === 'app' ? (
        <div>{t('favorites.detailApp') + (selected.appName ?? '')}</div>
      ) : (
        <>
          <div className="break-all">{t('favorites.detailUrl') + (selected.url ?? '')}</div>
          <div>{t('favorites.detailBrowser') + selected.browser}</div>
          {selected.browser === 'Google Chrome' && (
            <div>{`${t('favorites.detailProfile')}${selected.chromeProfileName || 'Default'} (${selected.chromeProfileDir || 'Default'})`}</div>
          )}
        </>
      )}
      <div>
        {favoriteShortcutLabel(selected) ? (
          <>
            {t('favorites.detailShortcut')}{' '}
            <span className="rounded bg-[#ffd60a]/15 px-1.5 py-px font-mono text-[#ffd60a]">{favoriteShortcutLabel(selected)}</span>
          </>
        ) : (
          <span className="text-[#8e8e93]">{t('favorites.noShortcut')}</span>
        )}
      </div>
      <div>
        <button type="button" className={GHOST} onClick={() => edit(selected)}>
          {t('lists.edit')}
        </button>
      </div>
    </div>
  ) : (
    <div className="text-xs text-[#8e8e93]">{t('favorites.selectItem')}</div>
  );

  return (
    <ListDialog
      testId="favorites-manager"
      listTestId="favorite-list"
      icon={<Star size={16} className="shrink-0 text-[#ffd60a]" fill="#ffd60a" />}
      title={t('favorites.title')}
      subtitle={t('favorites.subtitle')}
      actions={
        <>
          <button type="button" className={GHOST} onClick={() => add('website')} data-testid="favorite-add-website">
            {t('favorites.addWebsite')}
          </button>
          <button type="button" className={GHOST} onClick={() => add('app')} data-testid="favorite-add-app">
            {t('favorites.addApp')}
          </button>
        </>
      }
      onClose={onClose}
      list={
        items.length === 0 ? (
          <div className="p-2 text-xs text-[#8e8e93]">{t('favorites.empty')}</div>
        ) : (
          items.map((f) => (
            <ListDialogRow
              key={f.id}
              data={{ 'data-favorite-id': f.id }}
              selected={f.id === selectedId}
              selectedRing="ring-[#ffd60a]/40"
              onSelect={() => {
                setSelectedId(f.id);
                setDraft(null);
              }}
            >
              <div className="flex items-center gap-2">
                <span className="min-w-0 flex-1 truncate text-xs font-medium">{f.title}</span>
                {favoriteShortcutLabel(f) && (
                  <span className="rounded bg-[#ffd60a]/15 px-1.5 py-px font-mono text-[10px] text-[#ffd60a]">{favoriteShortcutLabel(f)}</span>
                )}
              </div>
              <div className="mt-0.5 truncate text-[10px] text-[#8e8e93]">
                {(f.kind === 'app' ? t('favorites.kindApp') : t('favorites.kindWeb')) + ' · ' + describeFavorite(f)}
              </div>
              <ListRowActions
                confirming={confirmId === f.id}
                onEdit={() => edit(f)}
                onAskDelete={() => setConfirmId(f.id)}
                onDelete={() => remove(f.id)}
                onCancel={() => setConfirmId(null)}
              />
            </ListDialogRow>
          ))
        )
      }
    >
      {editor || details}
    </ListDialog>
  );
}
