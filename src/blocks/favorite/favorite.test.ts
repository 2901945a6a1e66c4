// The favorite block over a fake picker and a fake bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAVORITES_KEY, loadFavorites, type FavoriteItem } from '../../lib/favorites';
import { registerFavoritePicker, resolveFavoritePick } from '../../lib/favoritePickerBridge';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import { getBlock } from '../registry';
import type { BlockModule } from '../types';

const g = globalThis as Record<string, unknown>;
let map: Map<string, string>;
let invoke: ReturnType<typeof vi.fn>;
let opened: number;
let answer: FavoriteItem | null | 'first';
beforeEach(() => {
  map = new Map();
  g.localStorage = { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), removeItem: () => {} };
  invoke = vi.fn().mockResolvedValue('');
  g.window = { __LARKSPUR__: { core: { invoke } } };
  opened = 0;
  answer = 'first';
  // The chooser: answers as soon as it is opened, with the first stored entry as the real one reads it.
  registerFavoritePicker((open) => {
    if (!open) return;
    opened++;
    queueMicrotask(() => resolveFavoritePick(answer === 'first' ? loadFavorites()[0] : answer));
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  registerFavoritePicker(null);
  delete g.window;
  delete g.localStorage;
  vi.restoreAllMocks();
});

const mod = () => getBlock('favorite') as BlockModule;
const block: WorkflowBlock = { id: 'b_1', type: 'favorite', title: '즐겨찾기', value: 'favoriteId:f_other', position: { x: 0, y: 0 } };
const store = (items: unknown[]) => map.set(FAVORITES_KEY, JSON.stringify(items));
async function run() {
  const log: string[] = [];
  const r = await mod().execute(block, { log: (t) => void log.push(t) });
  return { r, log };
}

describe('favorite block', () => {
  it('with nothing stored fails before any chooser opens', async () => {
    const { r, log } = await run();
    expect(r).toEqual({ ok: false, error: '저장된 즐겨찾기가 없습니다. 노드 설정에서 「관리」로 추가하세요.' });
    expect([opened, log.length, invoke.mock.calls.length]).toEqual([0, 0, 0]);
  });

  it('a cancelled pick fails after the waiting line', async () => {
    store([{ id: 'f_a', kind: 'app', title: 'Mail', appName: 'Mail', updatedAt: 1 }]);
    answer = null;
    const { r, log } = await run();
    expect(r).toEqual({ ok: false, error: '즐겨찾기 선택이 취소되었습니다.' });
    expect(log).toEqual(['즐겨찾기 목록을 기다리는 중…']);
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, string, Record<string, unknown>, unknown]>([
    [
      'an app',
      { id: 'f_a', kind: 'app', title: 'Mail', appName: 'Mail', updatedAt: 1 },
      'execute_applescript',
      { script: 'tell application "Mail" to activate' },
      { ok: true, kind: 'app', title: 'Mail', appName: 'Mail', url: null, browser: 'Google Chrome', chromeProfileDir: null },
    ],
    [
      'a Chrome website',
      { id: 'f_w', kind: 'website', title: 'Docs', url: 'https://d', chromeProfileDir: 'Profile 2', updatedAt: 1 },
      'execute_shell_command',
      { command: "open -na 'Google Chrome' --args --profile-directory='Profile 2' 'https://d'" },
      { ok: true, kind: 'website', title: 'Docs', appName: null, url: 'https://d', browser: 'Google Chrome', chromeProfileDir: 'Profile 2' },
    ],
  ])('opens %s; the output names the favourite, not the answer', async (_n, item, command, args, output) => {
    store([item]);
    invoke.mockResolvedValue('the native answer');
    const { r } = await run();
    expect(invoke).toHaveBeenCalledWith(command, args);
    expect(r.ok).toBe(true);
    expect(r.ok && r.output).toBe(JSON.stringify(output));
  });

  it('a failing open is the block failure', async () => {
    store([{ id: 'f_s', kind: 'website', title: 'S', url: 'https://s', browser: 'Safari', updatedAt: 1 }]);
    invoke.mockRejectedValue('Safari is not available on Linux; choose Google Chrome (Chrome or Chromium) instead.');
    const { r } = await run();
    expect(invoke).toHaveBeenCalledWith('web_navigate', { browser: 'Safari', url: 'https://s', newTab: true });
    expect(r).toEqual({ ok: false, error: 'Safari is not available on Linux; choose Google Chrome (Chrome or Chromium) instead.' });
  });
});
