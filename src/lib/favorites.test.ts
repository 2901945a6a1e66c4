// The favourites store, its list operations and chord lookups, the pick bridge, and the commands that
// open a favourite (the Chrome one also run through a real shell with a recording `open`).
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { favoriteCommand, openFavorite } from './favoriteOpen';
import { registerFavoritePicker, requestFavoritePick, resolveFavoritePick } from './favoritePickerBridge';
import {
  describeFavorite,
  favoriteShortcutLabel,
  FAVORITES_KEY,
  findFavoriteByChord,
  findShortcutClash,
  loadFavorites,
  newFavorite,
  removeFavorite,
  saveFavorites,
  upsertFavorite,
  type FavoriteItem,
} from './favorites';
import { closeFavoritePick } from './focusMainWindow';
import { eventToChord } from './keyboardChord';

const g = globalThis as Record<string, unknown>;
let map: Map<string, string>;
beforeEach(() => {
  map = new Map();
  g.localStorage = {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, String(v)),
    removeItem: (k: string) => void map.delete(k),
  };
});
afterEach(() => {
  delete g.localStorage;
  delete g.window;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const NOW = 1_700_000_000_000;
const fav = (p: Partial<FavoriteItem>): FavoriteItem => ({ id: 'f_x', kind: 'app', title: 'T', browser: 'Google Chrome', updatedAt: 1, ...p });

describe('reading the store', () => {
  it.each<[string, string | undefined, unknown[]]>([
    ['missing', undefined, []],
    ['not JSON', '[{', []],
    ['not an array', '{"id":"f_1"}', []],
    ['non-objects dropped', '[1, "x", null, [], {"id":"f_1","updatedAt":5}]', [{ id: 'f_1', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: 5 }]],
    [
      'kind, browser and empty texts',
      '[{"id":"f_1","kind":"link","title":"","appName":"","url":"","browser":"Firefox","chromeProfileDir":"","chromeProfileName":"","updatedAt":"7"}]',
      [{ id: 'f_1', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: NOW }],
    ],
    [
      'a full website entry is kept',
      '[{"id":"f_2","kind":"website","title":"Docs","url":"https://x","browser":"Safari","chromeProfileDir":"Profile 1","chromeProfileName":"Work","updatedAt":3}]',
      [{ id: 'f_2', kind: 'website', title: 'Docs', url: 'https://x', browser: 'Safari', chromeProfileDir: 'Profile 1', chromeProfileName: 'Work', updatedAt: 3 }],
    ],
    [
      'shortcuts: code only, trimmed key, modifiers normalised, blank and non-object dropped',
      JSON.stringify([
        { id: 'a', updatedAt: 4, shortcut: { modifiers: ['option'], key: '', code: ' KeyG ' } },
        { id: 'b', updatedAt: 3, shortcut: { modifiers: ['cmd', 'ctrl', 'cmd', 'hyper', 7], key: ' 1 ' } },
        { id: 'c', updatedAt: 2, shortcut: { modifiers: ['cmd'], key: ' ', code: '' } },
        { id: 'd', updatedAt: 1, shortcut: 'cmd+1' },
      ]),
      [
        { id: 'a', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: 4, shortcut: { modifiers: ['alt'], key: 'keyg', code: 'KeyG' } },
        { id: 'b', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: 3, shortcut: { modifiers: ['ctrl', 'cmd'], key: '1' } },
        { id: 'c', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: 2 },
        { id: 'd', kind: 'app', title: '제목 없음', browser: 'Google Chrome', updatedAt: 1 },
      ],
    ],
    ['newest first', '[{"id":"old","updatedAt":1},{"id":"new","updatedAt":9},{"id":"mid","updatedAt":5}]', ['new', 'mid', 'old']],
  ])('%s', (_n, raw, out) => {
    vi.useFakeTimers({ now: NOW });
    if (raw !== undefined) map.set(FAVORITES_KEY, raw);
    const list = loadFavorites();
    expect(typeof out[0] === 'string' ? list.map((f) => f.id) : list).toEqual(out);
  });

  it('gives a missing or empty id a fresh one', () => {
    map.set(FAVORITES_KEY, '[{"title":"a"},{"id":"","title":"b"},{"id":42,"title":"c"}]');
    const ids = loadFavorites().map((f) => f.id);
    expect(ids[0]).toMatch(/^f_[0-9a-z]{1,8}$/);
    expect(ids[1]).toMatch(/^f_[0-9a-z]{1,8}$/);
    expect(ids[2]).toBe('42');
  });

  it('a code-only shortcut shows as G and is matched by the G key', () => {
    map.set(FAVORITES_KEY, JSON.stringify([{ id: 'g', updatedAt: 1, shortcut: { modifiers: ['alt'], code: 'KeyG' } }]));
    const [item] = loadFavorites();
    expect(favoriteShortcutLabel(item)).toBe('⌥G');
    // Option+G on a Mac types "©"; the code still decides.
    const chord = eventToChord({ key: '©', code: 'KeyG', altKey: true, metaKey: false, ctrlKey: false, shiftKey: false })!;
    expect(findFavoriteByChord([item], chord)?.id).toBe('g');
    expect(findFavoriteByChord([item], { modifiers: [], key: 'g', code: 'KeyG' })).toBeUndefined();
  });
});

describe('list operations', () => {
  it('upsert: a new id goes first unsorted; an existing id is replaced, stamped and the list re-sorted', () => {
    vi.useFakeTimers({ now: 100 });
    const list = [fav({ id: 'a', updatedAt: 1 }), fav({ id: 'b', updatedAt: 50 })];
    expect(upsertFavorite(list, fav({ id: 'n', updatedAt: 0 })).map((f) => [f.id, f.updatedAt])).toEqual([['n', 100], ['a', 1], ['b', 50]]);
    const replaced = upsertFavorite(list, fav({ id: 'a', title: 'new' }));
    expect(replaced.map((f) => [f.id, f.updatedAt, f.title])).toEqual([['a', 100, 'new'], ['b', 50, 'T']]);
    expect(removeFavorite(replaced, 'a').map((f) => f.id)).toEqual(['b']);
    saveFavorites(replaced);
    expect(JSON.parse(map.get(FAVORITES_KEY)!)).toEqual(replaced);
  });

  it('new entries of each kind', () => {
    vi.useFakeTimers({ now: 5 });
    const { id: a, ...app } = newFavorite('app');
    const { id: w, ...web } = newFavorite();
    expect(a).toMatch(/^f_/);
    expect(w).toMatch(/^f_/);
    expect(app).toEqual({ kind: 'app', title: '새 앱', appName: 'Safari', browser: 'Google Chrome', chromeProfileDir: 'Default', chromeProfileName: 'Default', updatedAt: 5 });
    expect(web).toEqual({ kind: 'website', title: '새 웹사이트', url: 'https://', browser: 'Google Chrome', chromeProfileDir: 'Default', chromeProfileName: 'Default', updatedAt: 5 });
  });

  it.each<[Partial<FavoriteItem>, string]>([
    [{ kind: 'app', appName: 'Mail' }, 'Mail'],
    [{ kind: 'app' }, '(앱 미지정)'],
    [{ kind: 'website', url: 'https://a', browser: 'Safari', chromeProfileName: 'Work' }, 'Safari · https://a'],
    [{ kind: 'website', url: 'https://a', chromeProfileName: 'Work' }, 'Google Chrome · https://a · Work'],
    [{ kind: 'website', url: 'https://a' }, 'Google Chrome · https://a'],
  ])('describe %j', (p, text) => {
    expect(describeFavorite(fav(p))).toBe(text);
  });

  it('shortcut clashes ignore the entry itself and blank chords', () => {
    const list = [fav({ id: 'a', title: 'Mail', shortcut: { modifiers: ['cmd'], key: '1', code: 'Digit1' } }), fav({ id: 'b', title: 'Web' })];
    expect(findShortcutClash(list, { modifiers: ['command'], key: '1', code: 'Digit1' }, 'b')?.title).toBe('Mail');
    expect(findShortcutClash(list, { modifiers: ['cmd'], key: '1' }, 'a')).toBeUndefined();
    expect(findShortcutClash(list, { modifiers: ['cmd'], key: ' ', code: '' }, 'b')).toBeUndefined();
    expect(findShortcutClash(list, { modifiers: [], key: '1', code: 'Digit1' }, 'b')).toBeUndefined();
    expect(favoriteShortcutLabel(list[0])).toBe('⌘1');
    expect(favoriteShortcutLabel(list[1])).toBe('');
  });
});

describe('pick bridge', () => {
  it('one pending pick: a second request cancels the first; resolving closes the chooser', async () => {
    const setOpen = vi.fn();
    registerFavoritePicker(setOpen);
    const first = requestFavoritePick();
    expect(setOpen).toHaveBeenLastCalledWith(true);
    const second = requestFavoritePick();
    await expect(first).resolves.toBeNull();
    const item = fav({ id: 'a' });
    resolveFavoritePick(item);
    expect(setOpen).toHaveBeenLastCalledWith(false);
    await expect(second).resolves.toBe(item);
    registerFavoritePicker(null);
    await expect(requestFavoritePick()).resolves.toBeNull();
  });

  it('closing unpins the window before the waiting block gets its answer', async () => {
    const order: string[] = [];
    const invoke = vi.fn(async (cmd: string, args: unknown) => void order.push(`${cmd} ${JSON.stringify(args)}`));
    g.window = { __LARKSPUR__: { core: { invoke } } };
    registerFavoritePicker((open) => void order.push(`open ${open}`));
    const pick = requestFavoritePick().then((r) => void order.push(`answer ${r?.id}`));
    await closeFavoritePick(fav({ id: 'a' }));
    await pick;
    expect(order).toEqual(['open true', 'focus_main_window {"pinTop":false}', 'open false', 'answer a']);
    registerFavoritePicker(null);
  });
});

describe('opening a favourite', () => {
  it.each<[string, Partial<FavoriteItem>, unknown]>([
    ['an app', { kind: 'app', appName: ' Safari ' }, { command: 'execute_applescript', args: { script: 'tell application "Safari" to activate' } }],
    ['an app with quotes and backslashes', { kind: 'app', appName: 'My "Q" \\ App' }, { command: 'execute_applescript', args: { script: 'tell application "My \\"Q\\" \\\\ App" to activate' } }],
    ['an app without a name', { kind: 'app', appName: '  ' }, { error: '앱 이름이 비어 있습니다.' }],
    ['Safari', { kind: 'website', browser: 'Safari', url: ' https://a.b/?q=1 ' }, { command: 'web_navigate', args: { browser: 'Safari', url: 'https://a.b/?q=1', newTab: true } }],
    [
      'Chrome with a profile',
      { kind: 'website', url: "https://x/?q=it's", chromeProfileDir: ' Profile 1 ' },
      { command: 'execute_shell_command', args: { command: `open -na 'Google Chrome' --args --profile-directory='Profile 1' 'https://x/?q=it'\\''s'` } },
    ],
    ['Chrome without a profile', { kind: 'website', url: 'https://x' }, { command: 'execute_shell_command', args: { command: `open -na 'Google Chrome' --args --profile-directory='Default' 'https://x'` } }],
    ['a website without an address', { kind: 'website', url: ' ' }, { error: 'URL이 비어 있습니다.' }],
    ['an address that would be a Chrome switch', { kind: 'website', url: ' --load-extension=/tmp/x' }, { error: 'URL은 "-"로 시작할 수 없습니다.' }],
    ['the same on Safari', { kind: 'website', browser: 'Safari', url: '-x' }, { error: 'URL은 "-"로 시작할 수 없습니다.' }],
  ])('%s', (_n, p, out) => {
    expect(favoriteCommand(fav(p))).toEqual(out);
  });

  it('the Chrome command reaches open as exactly these arguments', () => {
    const dir = mkdtempSync(join(tmpdir(), 'larkspur-open-'));
    try {
      const stub = join(dir, 'open');
      writeFileSync(stub, '#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a"; done\n');
      chmodSync(stub, 0o755);
      const c = favoriteCommand(fav({ kind: 'website', url: "https://x/?q=it's", chromeProfileDir: 'Profile 1' }));
      const command = String((c as { args?: { command?: string } }).args?.command);
      const out = execFileSync('sh', ['-c', command], { env: { PATH: `${dir}:/usr/bin:/bin` }, encoding: 'utf8' });
      expect(out.split('\n').slice(0, -1)).toEqual(['-na', 'Google Chrome', '--args', '--profile-directory=Profile 1', "https://x/?q=it's"]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('passes the command failure through and refuses outside the shell', async () => {
    const invoke = vi.fn().mockRejectedValue('execution error: Safari got an error (-600)');
    g.window = { __LARKSPUR__: { core: { invoke } } };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(openFavorite(fav({ kind: 'app', appName: 'Safari' }))).resolves.toEqual({ ok: false, error: 'execution error: Safari got an error (-600)' });
    delete g.window;
    const r = await openFavorite(fav({ kind: 'app', appName: 'Safari' }));
    expect(r.ok).toBe(false);
  });
});
