// The one Google connection dialog, which the Sheets block editor opens.
import { createExternalStore } from './externalStore';
import type { GoogleAuthStatus } from './googleAuth';

// It is mounted once by the root; an editor asks for it with its own two callbacks.
export interface GoogleAuthDialogRequest {
  onClose: () => void;
  onConnected: (status: GoogleAuthStatus) => void;
}

const dialog = createExternalStore<GoogleAuthDialogRequest | null>(null);

export function openGoogleAuthDialog(request: GoogleAuthDialogRequest): void {
  dialog.set(request);
}

/** Closes it without calling anyone (an editor that goes away). */
export function dismissGoogleAuthDialog(request?: GoogleAuthDialogRequest): void {
  if (request && dialog.getState() !== request) return;
  dialog.set(null);
}

export const currentGoogleAuthDialog: () => GoogleAuthDialogRequest | null = dialog.getState;
export const subscribeGoogleAuthDialog: (listener: () => void) => () => void = dialog.subscribe;
