// The Google connection as the page sees it.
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
