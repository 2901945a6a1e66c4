import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAVORITE_APPS_KEY, HIDDEN_APPS_KEY, loadFavoriteApps, loadHiddenApps, saveFavoriteApps, saveHiddenApps } from './appPrefs';
import { readTelemetryOptIn, TELEMETRY_KEY, trackEvent, writeTelemetryOptIn } from './telemetry';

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
  vi.unstubAllGlobals();
});

describe('app preferences', () => {
  it.each([
    ['missing', undefined, []],
    ['not JSON', '{oops', []],
    ['JSON but not an array', '{"a":1}', []],
    ['an array with stray entries', '["Safari", 3, null, "Mail"]', ['Safari', 'Mail']],
    ['a clean array', '["카카오톡"]', ['카카오톡']],
  ])('%s', (_n, raw, out) => {
    if (raw !== undefined) {
      map.set(HIDDEN_APPS_KEY, raw);
      map.set(FAVORITE_APPS_KEY, raw);
    }
    expect(loadHiddenApps()).toEqual(out);
    expect(loadFavoriteApps()).toEqual(out);
  });

  it('stores the whole list under its own key', () => {
    saveHiddenApps(['A', 'B']);
    saveFavoriteApps(['C']);
    expect(map.get(HIDDEN_APPS_KEY)).toBe('["A","B"]');
    expect(map.get(FAVORITE_APPS_KEY)).toBe('["C"]');
  });

  it('reads as empty when the store itself throws', () => {
    g.localStorage = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    expect(loadHiddenApps()).toEqual([]);
    expect(() => saveHiddenApps(['x'])).not.toThrow();
  });
});

describe('telemetry opt-in', () => {
  it.each([
    [undefined, false], ['1', true], ['0', false], ['true', false], [' 1', false],
  ])('stored %s reads %s', (raw, on) => {
    if (raw !== undefined) map.set(TELEMETRY_KEY, raw);
    expect(readTelemetryOptIn()).toBe(on);
  });

  it('writes 1 and 0', () => {
    writeTelemetryOptIn(true);
    expect(map.get(TELEMETRY_KEY)).toBe('1');
    writeTelemetryOptIn(false);
    expect(map.get(TELEMETRY_KEY)).toBe('0');
  });

  it('trackEvent sends nothing, opted in or not', () => {
    const fetch = vi.fn();
    const beacon = vi.fn();
    const xhr = vi.fn();
    vi.stubGlobal('fetch', fetch);
    vi.stubGlobal('navigator', { sendBeacon: beacon });
    vi.stubGlobal('XMLHttpRequest', xhr);
    trackEvent('run', { n: 1 });
    writeTelemetryOptIn(true);
    trackEvent('run', { n: 2 });
    expect([fetch, beacon, xhr].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
  });
});
