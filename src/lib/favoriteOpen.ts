// Opening a favourite: an app is activated by AppleScript, a website opens in Safari or in a Chrome profile.
import { appleScriptLiteral, shellQuote } from './quoting';
import { invokeOrFail, type BlockResult } from './invoke';
import type { FavoriteItem } from './favorites';

export const APP_NAME_BLANK = '앱 이름이 비어 있습니다.';
export const URL_BLANK = 'URL이 비어 있습니다.';
// After --args a leading dash would make the address a Chrome switch of its own.
export const URL_DASH = 'URL은 "-"로 시작할 수 없습니다.';

/** Why a website address cannot be opened, or null. */
export function urlProblem(url: string | undefined): string | null {
  const u = (url ?? '').trim();
  if (!u) return URL_BLANK;
  if (u.startsWith('-')) return URL_DASH;
  return null;
}

export function chromeCommand(url: string, profileDir: string | undefined): string {
  const profile = (profileDir ?? '').trim() || 'Default';
  return ['open', '-na', shellQuote('Google Chrome'), '--args', `--profile-directory=${shellQuote(profile)}`, shellQuote(url)].join(' ');
}

/** The native command and arguments that open the item, or the reason it cannot be opened. */
export function favoriteCommand(item: FavoriteItem): { command: string; args: Record<string, unknown> } | { error: string } {
  if (item.kind === 'app') {
    const name = (item.appName ?? '').trim();
    if (!name) return { error: APP_NAME_BLANK };
    return { command: 'execute_applescript', args: { script: `tell application ${appleScriptLiteral(name)} to activate` } };
  }
  const problem = urlProblem(item.url);
  if (problem) return { error: problem };
  const url = (item.url ?? '').trim();
  if (item.browser === 'Safari') return { command: 'web_navigate', args: { browser: 'Safari', url, newTab: true } };
  return { command: 'execute_shell_command', args: { command: chromeCommand(url, item.chromeProfileDir) } };
}

export async function openFavorite(item: FavoriteItem): Promise<BlockResult> {
  const c = favoriteCommand(item);
  if ('error' in c) return { ok: false, error: c.error };
  return invokeOrFail(c.command, c.args);
}
