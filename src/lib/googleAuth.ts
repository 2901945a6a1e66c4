// The Google connection as the page sees it, and the one connection dialog the Sheets block editor opens.
import { isNativeShell, safeInvoke } from './shellBridge';

export interface GoogleAuthStatus {
  configured: boolean;
  connected: boolean;
  email: string | null;
  /** Carried, never shown. */
  clientIdHint: string | null;
}

export function normalizeGoogleAuthStatus(raw: unknown): GoogleAuthStatus | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const hint = r.clientIdHint ?? r.client_id_hint ?? null;
  return {
    configured: !!r.configured,
    connected: !!r.connected,
    email: typeof r.email === 'string' && r.email ? r.email : null,
    clientIdHint: typeof hint === 'string' ? hint : null,
  };
}

/** Outside the shell, on a null answer or on any error: null. */
export async function fetchGoogleAuthStatus(): Promise<GoogleAuthStatus | null> {
  if (!isNativeShell()) return null;
  try {
    return normalizeGoogleAuthStatus(await safeInvoke('google_oauth_status'));
  } catch {
    return null;
  }
}

// The dialog is mounted once by the root; an editor asks for it with its own two callbacks.
export interface GoogleAuthDialogRequest {
  onClose: () => void;
  onConnected: (status: GoogleAuthStatus) => void;
}

let current: GoogleAuthDialogRequest | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

export function openGoogleAuthDialog(request: GoogleAuthDialogRequest): void {
  current = request;
  notify();
}

/** Closes it without calling anyone (an editor that goes away). */
export function dismissGoogleAuthDialog(request?: GoogleAuthDialogRequest): void {
  if (request && current !== request) return;
  current = null;
  notify();
}

export function currentGoogleAuthDialog(): GoogleAuthDialogRequest | null {
  return current;
}

export function subscribeGoogleAuthDialog(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
