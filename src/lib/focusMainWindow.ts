import type { FavoriteItem } from './favorites';
import { resolveFavoritePick } from './favoritePickerBridge';
import { safeInvoke } from './shellBridge';

/** Brings the window to the front (and keeps it above others while pinTop), so that a dialog opened
 *  by a global hotkey while another application is active can take the keyboard. */
export async function focusMainWindow(pinTop: boolean): Promise<void> {
  try {
    await safeInvoke('focus_main_window', { pinTop });
  } catch (err) {
    console.error('focus_main_window failed:', err);
  }
}

/** Ends the favourite chooser: the window lets go of the top first, then the waiting block gets its answer. */
export async function closeFavoritePick(item: FavoriteItem | null): Promise<void> {
  await focusMainWindow(false);
  resolveFavoritePick(item);
}
