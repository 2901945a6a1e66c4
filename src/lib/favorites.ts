// The user's favourite apps and websites, kept in local storage and read leniently.
import { chordsEqual, formatChord, normalizeModifiers, type KeyChord } from './keyboardChord';

export const FAVORITES_KEY = 'brackwater-favorites';

export type FavoriteKind = 'app' | 'website';
export type FavoriteBrowser = 'Google Chrome' | 'Safari';

export interface FavoriteShortcut {
  modifiers: string[];
  key: string;
  code?: string;
}

export interface FavoriteItem {
  id: string;
  kind: FavoriteKind;
  title: string;
  appName?: string;
  url?: string;
  browser: FavoriteBrowser;
  chromeProfileDir?: string;
  chromeProfileName?: string;
  shortcut?: FavoriteShortcut;
  updatedAt: number;
}

export const UNTITLED = '제목 없음';

export function randomId(prefix: string): string {
  return prefix + Math.random().toString(36).slice(2, 10);
}

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** The stored array, or [] when the entry is missing, not JSON or not an array. */
export function readStoredArray(key: string): Record<string, unknown>[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage()?.getItem(key) ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter((el): el is Record<string, unknown> => !!el && typeof el === 'object' && !Array.isArray(el));
}

export function writeStoredArray(key: string, list: unknown[]): void {
  try {
    storage()?.setItem(key, JSON.stringify(list));
  } catch {
    // Storage full or disabled: the list lives on in the open dialog only.
  }
}

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
const optionalText = (v: unknown) => {
  const t = text(v);
  return t ? t : undefined;
};

export function newestFirst<T extends { updatedAt: number }>(list: T[]): T[] {
  return [...list].sort((a, b) => b.updatedAt - a.updatedAt);
}

export function normalizeShortcut(raw: unknown): FavoriteShortcut | undefined {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return undefined;
  const o = raw as Record<string, unknown>;
  const key = typeof o.key === 'string' ? o.key.trim() : '';
  const code = typeof o.code === 'string' ? o.code.trim() : '';
  if (!key && !code) return undefined;
  const modifiers = normalizeModifiers(Array.isArray(o.modifiers) ? o.modifiers.filter((m): m is string => typeof m === 'string') : []);
  const out: FavoriteShortcut = { modifiers, key: key || code.toLowerCase() };
  if (code) out.code = code;
  return out;
}

export function normalizeFavorite(o: Record<string, unknown>, now = Date.now()): FavoriteItem {
  const item: FavoriteItem = {
    id: text(o.id) || randomId('f_'),
    kind: o.kind === 'website' ? 'website' : 'app',
    title: text(o.title) || UNTITLED,
    browser: o.browser === 'Safari' ? 'Safari' : 'Google Chrome',
    updatedAt: typeof o.updatedAt === 'number' && Number.isFinite(o.updatedAt) ? o.updatedAt : now,
  };
  const appName = optionalText(o.appName);
  const url = optionalText(o.url);
  const dir = optionalText(o.chromeProfileDir);
  const name = optionalText(o.chromeProfileName);
  if (appName !== undefined) item.appName = appName;
  if (url !== undefined) item.url = url;
  if (dir !== undefined) item.chromeProfileDir = dir;
  if (name !== undefined) item.chromeProfileName = name;
  const shortcut = normalizeShortcut(o.shortcut);
  if (shortcut) item.shortcut = shortcut;
  return item;
}

export function loadFavorites(): FavoriteItem[] {
  const now = Date.now();
  return newestFirst(readStoredArray(FAVORITES_KEY).map((o) => normalizeFavorite(o, now)));
}

export function saveFavorites(list: FavoriteItem[]): void {
  writeStoredArray(FAVORITES_KEY, list);
}

export function newFavorite(kind: FavoriteKind = 'website'): FavoriteItem {
  const item: FavoriteItem = {
    id: randomId('f_'),
    kind,
    title: kind === 'app' ? '새 앱' : '새 웹사이트',
    browser: 'Google Chrome',
    chromeProfileDir: 'Default',
    chromeProfileName: 'Default',
    updatedAt: Date.now(),
  };
  if (kind === 'app') item.appName = 'Safari';
  else item.url = 'https://';
  return item;
}

/** Stamps the item; a new id goes first as it is, an existing one is replaced and the list re-sorted. */
export function upsertItem<T extends { id: string; updatedAt: number }>(list: T[], item: T): T[] {
  const stamped = { ...item, updatedAt: Date.now() };
  if (!list.some((x) => x.id === item.id)) return [stamped, ...list];
  return newestFirst(list.map((x) => (x.id === item.id ? stamped : x)));
}

export function removeItem<T extends { id: string }>(list: T[], id: string): T[] {
  return list.filter((x) => x.id !== id);
}

export const upsertFavorite = (list: FavoriteItem[], item: FavoriteItem) => upsertItem(list, item);
export const removeFavorite = (list: FavoriteItem[], id: string) => removeItem(list, id);

export function describeFavorite(item: FavoriteItem): string {
  if (item.kind === 'app') return item.appName || '(앱 미지정)';
  let line = `${item.browser || 'Chrome'} · ${item.url ?? ''}`;
  if (item.browser === 'Google Chrome' && item.chromeProfileName) line += ` · ${item.chromeProfileName}`;
  return line;
}

export function favoriteShortcutLabel(item: Pick<FavoriteItem, 'shortcut'>): string {
  const s = item.shortcut;
  if (!s || (!s.key?.trim() && !s.code?.trim())) return '';
  return formatChord(s.modifiers, s.key, s.code ?? '');
}

const asChord = (s: FavoriteShortcut | Partial<KeyChord>): Partial<KeyChord> => ({
  modifiers: normalizeModifiers(s.modifiers),
  key: s.key ?? '',
  code: s.code ?? '',
});

export function findFavoriteByChord(list: FavoriteItem[], chord: Partial<KeyChord>): FavoriteItem | undefined {
  const c = asChord(chord);
  return list.find((f) => f.shortcut && chordsEqual(asChord(f.shortcut), c));
}

export function findShortcutClash(
  list: FavoriteItem[],
  chord: Partial<KeyChord> | null | undefined,
  exceptId?: string,
): FavoriteItem | undefined {
  if (!chord) return undefined;
  const c = asChord(chord);
  if (!c.key?.trim() && !c.code?.trim()) return undefined;
  return list.find((f) => f.id !== exceptId && f.shortcut && chordsEqual(asChord(f.shortcut), c));
}
