// The window manager of the test's X display.
import { execFileSync } from 'node:child_process';

const checkWindow = (args: string[]): string | undefined => {
  try {
    return /window id # (0x[0-9a-f]+)/.exec(execFileSync('xprop', [...args, '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }))?.[1];
  } catch {
    return undefined;
  }
};

/**
 * Whether a window manager runs on the display: the root window names its check window, and that window
 * still exists and names itself. The root's property alone outlives a window manager that was killed (the
 * display is kept between tests), and a test trusting it would run with no window manager at all.
 */
export function hasWindowManager(): boolean {
  const id = checkWindow(['-root']);
  return id !== undefined && checkWindow(['-id', id]) === id;
}
