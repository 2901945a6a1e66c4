// The Chrome profiles a website favourite may open in, as the core reads them from Chrome's "Local State".
import { errorText, isNativeShell, safeInvoke } from './shellBridge';

export interface ChromeProfile {
  directory: string;
  name: string;
}

export const DEFAULT_CHROME_PROFILES: ChromeProfile[] = [{ directory: 'Default', name: 'Default' }];

export function readChromeProfiles(answer: unknown): ChromeProfile[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((p): p is Record<string, unknown> => !!p && typeof p === 'object' && typeof (p as ChromeProfile).directory === 'string')
    .map((p) => ({ directory: p.directory as string, name: typeof p.name === 'string' ? p.name : (p.directory as string) }));
}

export interface ChromeProfiles {
  profiles: ChromeProfile[];
  /** Why they could not be read; empty when they were. */
  error: string;
}

/** The Chrome profiles to offer, and the error text when they could not be read. */
export async function loadChromeProfiles(): Promise<ChromeProfiles> {
  if (!isNativeShell()) return { profiles: DEFAULT_CHROME_PROFILES, error: '' };
  try {
    const list = readChromeProfiles(await safeInvoke('list_chrome_profiles'));
    return { profiles: list.length ? list : DEFAULT_CHROME_PROFILES, error: '' };
  } catch (e) {
    return { profiles: DEFAULT_CHROME_PROFILES, error: errorText(e) };
  }
}
