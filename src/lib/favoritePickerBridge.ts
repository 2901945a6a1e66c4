// One pending favourite pick for the whole interface: the favourite block asks, the chooser answers.
import type { FavoriteItem } from './favorites';

type SetOpen = (open: boolean) => void;

let setOpen: SetOpen | null = null;
let pending: ((item: FavoriteItem | null) => void) | null = null;

/** The chooser registers how it is opened and closed; null unregisters. */
export function registerFavoritePicker(fn: SetOpen | null): void {
  setOpen = fn;
}

/** The chosen favourite, or null when cancelled or replaced by a later request. */
export function requestFavoritePick(): Promise<FavoriteItem | null> {
  const earlier = pending;
  pending = null;
  earlier?.(null);
  // Without a chooser nobody could ever answer.
  if (!setOpen) return Promise.resolve(null);
  const open = setOpen;
  return new Promise((resolve) => {
    pending = resolve;
    open(true);
  });
}

export function resolveFavoritePick(item: FavoriteItem | null): void {
  setOpen?.(false);
  const p = pending;
  pending = null;
  p?.(item);
}

