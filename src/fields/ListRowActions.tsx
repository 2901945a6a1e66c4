import type { ReactNode } from 'react';
import { dialogText as t } from '../i18n/dialogs';

export const SMALL_BUTTON = 'h-7 rounded-md px-2.5 text-[11px] font-medium transition-colors disabled:opacity-40';
export const GHOST_BUTTON = SMALL_BUTTON + ' bg-white/[0.06] text-[#d1d1d6] hover:bg-white/[0.12]';

/** Edit and delete under a list row; delete asks once more in place. Clicks do not reach the row. */
export function ListRowActions(p: {
  confirming: boolean;
  onEdit: () => void;
  onAskDelete: () => void;
  onDelete: () => void;
  onCancel: () => void;
  children?: ReactNode;
}) {
  return (
    <div className="mt-2 flex gap-1.5" onClick={(e) => e.stopPropagation()}>
      {p.confirming ? (
        <>
          <button type="button" className={SMALL_BUTTON + ' bg-[#ff6961]/20 text-[#ff6961] hover:bg-[#ff6961]/30'} onClick={p.onDelete}>
            {t('lists.deleteConfirm')}
          </button>
          <button type="button" className={GHOST_BUTTON} onClick={p.onCancel}>
            {t('lists.cancel')}
          </button>
        </>
      ) : (
        <>
          <button type="button" className={GHOST_BUTTON} onClick={p.onEdit}>
            {t('lists.edit')}
          </button>
          <button type="button" className={GHOST_BUTTON} onClick={p.onAskDelete}>
            {t('lists.delete')}
          </button>
          {p.children}
        </>
      )}
    </div>
  );
}
