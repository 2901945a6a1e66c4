// The user's Desktop folder as an absolute path, asked of the shell once at start. A tilde would not
// do: the folder block quotes its path, and quotes stop the shell's tilde expansion.
import { isNativeShell, safeInvoke } from './shellBridge';

/** Used until the shell has answered (and in the browser, where nothing opens anyway). */
export const FALLBACK_FOLDER = '/Users/Shared';

let resolved: string | null = null;

export function desktopFolder(): string {
  return resolved ?? FALLBACK_FOLDER;
}

export async function loadDesktopFolder(invoke: typeof safeInvoke = safeInvoke, native: () => boolean = isNativeShell): Promise<void> {
  if (!native()) return;
  try {
    const path = await invoke<string>('plugin:path|resolve_directory', { directory: 'desktop' });
    if (typeof path === 'string' && path.startsWith('/')) resolved = path;
  } catch {
    // the fallback stays
  }
}
