import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_CHROME_PROFILES, loadChromeProfiles, readChromeProfiles } from './chromeProfiles';

const g = globalThis as Record<string, unknown>;
afterEach(() => delete g.window);
const shell = (invoke: () => Promise<unknown>) => void (g.window = { __LARKSPUR__: { core: { invoke } } });

describe('readChromeProfiles', () => {
  it.each<[string, unknown, { directory: string; name: string }[]]>([
    ['not a list', { directory: 'Default' }, []],
    ['named', [{ directory: 'Profile 1', name: 'Work' }], [{ directory: 'Profile 1', name: 'Work' }]],
    ['unnamed: the folder names it', [{ directory: 'Profile 2', name: 7 }], [{ directory: 'Profile 2', name: 'Profile 2' }]],
    ['entries without a folder dropped', [null, 'Default', { name: 'x' }, { directory: 'Default' }], [{ directory: 'Default', name: 'Default' }]],
  ])('%s', (_, answer, expected) => expect(readChromeProfiles(answer)).toEqual(expected));
});

describe('loadChromeProfiles', () => {
  it.each<[string, (() => Promise<unknown>) | null, { profiles: unknown; error: string }]>([
    ['in the browser: the default profile', null, { profiles: DEFAULT_CHROME_PROFILES, error: '' }],
    ['an empty answer: the default profile', async () => [], { profiles: DEFAULT_CHROME_PROFILES, error: '' }],
    ['the answer', async () => [{ directory: 'Profile 1', name: 'Work' }], { profiles: [{ directory: 'Profile 1', name: 'Work' }], error: '' }],
    ['a failure: the default profile and why', () => Promise.reject('Local State unreadable'), { profiles: DEFAULT_CHROME_PROFILES, error: 'Local State unreadable' }],
  ])('%s', async (_, invoke, expected) => {
    if (invoke) shell(invoke);
    expect(await loadChromeProfiles()).toEqual(expected);
  });
});
