// The chooser a running favourite block waits on: loaded by the root's host on the first pick, opened through the pick
// bridge. While open it keeps the window on top, so that it can be used when a global hotkey started
// the run over another application.
import { AppWindow, Globe, Star } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { dialogText as t } from '../i18n/dialogs';
import { describeFavorite, favoriteShortcutLabel, findFavoriteByChord, loadFavorites, type FavoriteItem } from '../lib/favorites';
import { registerFavoritePicker, resolveFavoritePick } from '../lib/favoritePickerBridge';
import { closeFavoritePick, focusMainWindow } from '../lib/focusMainWindow';
import { eventToChord } from '../lib/keyboardChord';
import { DialogHeader } from '../fields/ListDialog';


export const FIRST_FOCUS_DELAY_MS = 50;

export interface FavoriteRunPickerModalProps {
  /** Loaded for a request already made: open for it at once. */
  openAtMount?: boolean;
}

export default function FavoriteRunPickerModal({ openAtMount = false }: FavoriteRunPickerModalProps) {
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<FavoriteItem[]>([]);
  const list = useRef<HTMLDivElement>(null);
  const itemsRef = useRef(items);
  itemsRef.current = items;
  const openRef = useRef(false);
  // One answer per opening: a second key or click while the window lets go is ignored.
  const finishing = useRef(false);

  useEffect(() => {
    const setPickerOpen = (next: boolean) => {
      openRef.current = next;
      if (next) {
        finishing.current = false;
        setItems(loadFavorites());
        setOpen(true);
        void focusMainWindow(true);
      } else {
        // Only closeFavoritePick closes it, and that has already let go of the top.
        setOpen(false);
      }
    };
    registerFavoritePicker(setPickerOpen);
    if (openAtMount) setPickerOpen(true);
    return () => {
      registerFavoritePicker(null);
      // Gone while open: never leave the window pinned, nor a block waiting.
      if (openRef.current) void focusMainWindow(false);
      openRef.current = false;
      resolveFavoritePick(null);
    };
  }, []);

  const finish = (item: FavoriteItem | null) => {
    if (finishing.current) return;
    finishing.current = true;
    void closeFavoritePick(item);
  };
  const finishRef = useRef(finish);
  finishRef.current = finish;

  useEffect(() => {
    if (!open) return;
    void focusMainWindow(true);
    const timer = setTimeout(() => list.current?.querySelector<HTMLButtonElement>('button[data-favorite-id]')?.focus(), FIRST_FOCUS_DELAY_MS);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finishRef.current(null);
        return;
      }
      const chord = eventToChord(e);
      const hit = chord ? findFavoriteByChord(itemsRef.current, chord) : undefined;
      if (!hit) return;
      e.preventDefault();
      e.stopPropagation();
      finishRef.current(hit);
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  if (!open) return null;

  const moveFocus = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    const buttons = [...(list.current?.querySelectorAll<HTMLButtonElement>('button[data-favorite-id]') ?? [])];
    if (buttons.length === 0) return;
    e.preventDefault();
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const step = e.key === 'ArrowDown' ? 1 : -1;
    const next = at < 0 ? (step > 0 ? 0 : buttons.length - 1) : (at + step + buttons.length) % buttons.length;
    buttons[next].focus();
  };

  return (
    <div className="fixed inset-0 z-[90] flex items-center justify-center p-6" data-testid="favorite-run-picker">
      <button type="button" aria-label={t('picker.cancel')} className="absolute inset-0 cursor-default bg-black/65" onClick={() => finish(null)} />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t('picker.title')}
        className="relative flex w-full max-w-[448px] flex-col overflow-hidden rounded-2xl bg-[#1c1c1e] text-[#f2f2f4] shadow-2xl ring-1 ring-white/10"
        style={{ height: 'min(520px, 80vh)' }}
      >
        <DialogHeader
          icon={<Star size={16} className="shrink-0 text-[#ffd60a]" fill="#ffd60a" />}
          title={t('picker.title')}
          subtitle={t('picker.subtitle')}
          closeTitle={t('picker.cancel')}
          closeTestId="favorite-run-picker-close"
          onClose={() => finish(null)}
        />
        <div ref={list} className="flex min-h-0 flex-1 flex-col gap-1.5 overflow-y-auto p-3" onKeyDown={moveFocus}>
          {items.length === 0 ? (
            <div className="m-auto text-center text-xs leading-relaxed text-[#8e8e93]">
              {t('picker.empty')}
              <br />
              {t('picker.emptyHint')}
            </div>
          ) : (
            items.map((f) => {
              const Icon = f.kind === 'app' ? AppWindow : Globe;
              const label = favoriteShortcutLabel(f);
              return (
                <button
                  key={f.id}
                  type="button"
                  data-favorite-id={f.id}
                  onClick={() => finish(f)}
                  className="flex w-full items-center gap-3 rounded-xl bg-white/[0.03] px-3 py-2.5 text-left ring-1 ring-white/[0.06] transition-colors hover:bg-white/[0.09] focus:bg-[#ffd60a]/10 focus:outline-none focus:ring-[#ffd60a]/50"
                >
                  <Icon size={16} className="shrink-0 text-[#c7c7cc]" />
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-xs font-medium">{f.title}</span>
                    <span className="block truncate text-[10px] text-[#8e8e93]">
                      {(f.kind === 'app' ? t('favorites.kindApp') : t('favorites.kindWeb')) + ' · ' + describeFavorite(f)}
                    </span>
                  </span>
                  {label && <span className="rounded bg-[#ffd60a]/15 px-1.5 py-px font-mono text-[10px] text-[#ffd60a]">{label}</span>}
                </button>
              );
            })
          )}
        </div>
      </div>
    </div>
  );
}
