// A favourite's shortcut: recorded from the next key chord, cleared, and checked against the other favourites.
import { useRef } from 'react';
import { useChordRecorder } from '../../fields/useChordRecorder';
import { dialogText as t } from '../../i18n/dialogs';
import { favoriteShortcutLabel, type FavoriteItem } from '../../lib/favorites';
import type { KeyChord } from '../../lib/keyboardChord';
import { GHOST_BUTTON } from '../../fields/ListRowActions';

export interface FavoriteShortcutRecorderProps {
  draft: FavoriteItem;
  /** The favourite that already has the recorded chord. */
  clash: FavoriteItem | undefined;
  onChange: (shortcut: FavoriteItem['shortcut']) => void;
}

export function FavoriteShortcutRecorder({ draft, clash, onChange }: FavoriteShortcutRecorderProps) {
  const button = useRef<HTMLButtonElement>(null);
  const { recording, setRecording } = useChordRecorder(
    (c: KeyChord) => onChange(c.code ? { modifiers: c.modifiers, key: c.key, code: c.code } : { modifiers: c.modifiers, key: c.key }),
    button,
    { escapeCancels: true },
  );
  const label = favoriteShortcutLabel(draft);
  return (
    <div className="flex flex-col gap-1.5" data-testid="favorite-shortcut">
      <div className="text-[11px] font-medium text-[#d1d1d6]">
        {t('favorites.shortcut')}
        <span className="text-[#8e8e93]">{t('favorites.shortcutOnly')}</span>
      </div>
      <div className="flex items-center gap-2">
        <button
          ref={button}
          type="button"
          title={t('favorites.recordTitle')}
          onClick={() => setRecording(true)}
          data-recording={recording ? 'true' : 'false'}
          className={
            'h-8 min-w-[96px] rounded-lg px-3 font-mono text-xs ring-1 ' +
            (recording ? 'bg-[#ffd60a]/15 text-[#ffd60a] ring-[#ffd60a]/50' : 'bg-[#1a1a1d] text-[#f2f2f4] ring-white/10 hover:ring-white/25')
          }
        >
          {recording || !label ? t('favorites.pressKeys') : label}
        </button>
        {label && (
          <button type="button" className={GHOST_BUTTON} onClick={() => onChange(undefined)}>
            {t('favorites.clear')}
          </button>
        )}
      </div>
      {clash ? (
        <div className="text-[10px] text-[#ff6961]" data-testid="favorite-clash">{t('favorites.clash', { title: clash.title })}</div>
      ) : (
        <div className="text-[10px] text-[#8e8e93]">{t('favorites.shortcutHint')}</div>
      )}
    </div>
  );
}
