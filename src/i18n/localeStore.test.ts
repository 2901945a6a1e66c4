import { describe, expect, it, vi } from 'vitest';
import { createLocaleStore, LOCALE_KEY } from './localeStore';

function memStorage(init: Record<string, string> = {}, broken = false) {
  const m = new Map(Object.entries(init));
  const fail = () => {
    if (broken) throw new Error('denied');
  };
  return {
    map: m,
    getItem: (k: string) => (fail(), m.get(k) ?? null),
    setItem: (k: string, v: string) => (fail(), void m.set(k, v)),
    removeItem: (k: string) => (fail(), void m.delete(k)),
  };
}

describe('locale store', () => {
  it.each([
    ['stored ko over an English system', { [LOCALE_KEY]: 'ko' }, { language: 'en-US' }, 'ko', 'ko'],
    ['stored en over a Korean system', { [LOCALE_KEY]: 'en' }, { language: 'ko-KR' }, 'en', 'en'],
    ['an unknown stored value counts as absent', { [LOCALE_KEY]: 'fr' }, { language: 'ko-KR' }, 'ko', 'system'],
    ['ko-KR system', {}, { language: 'ko-KR' }, 'ko', 'system'],
    ['en-US system', {}, { language: 'en-US' }, 'en', 'system'],
    ['ja system', {}, { language: 'ja' }, 'en', 'system'],
    ['the older user-language property', {}, { userLanguage: 'KO' }, 'ko', 'system'],
    ['no language at all', {}, {}, 'en', 'system'],
  ])('%s', (_n, stored, nav, locale, selection) => {
    const s = createLocaleStore({ storage: () => memStorage(stored), navigator: () => nav });
    expect(s.getLocale()).toBe(locale);
    expect(s.getLocaleSelection()).toBe(selection);
  });

  it('gives en when reading the navigator throws', () => {
    const s = createLocaleStore({ storage: () => undefined, navigator: () => { throw new Error('x'); } });
    expect(s.systemLocale()).toBe('en');
  });

  it('stores a choice, removes it for system, and tells every subscriber', () => {
    const st = memStorage();
    const s = createLocaleStore({ storage: () => st, navigator: () => ({ language: 'ko-KR' }) });
    const l = vi.fn();
    const off = s.subscribeLocale(l);
    s.setLocale('en');
    expect([s.getLocale(), st.map.get(LOCALE_KEY)]).toEqual(['en', 'en']);
    s.setLocale('system');
    expect([s.getLocale(), st.map.has(LOCALE_KEY), s.getLocaleSelection()]).toEqual(['ko', false, 'system']);
    off();
    s.setLocale('en');
    expect(l).toHaveBeenCalledTimes(2);
  });

  it('ignores a store that cannot be read or written', () => {
    const s = createLocaleStore({ storage: () => memStorage({}, true), navigator: () => ({ language: 'en' }) });
    expect(s.getLocaleSelection()).toBe('system');
    const l = vi.fn();
    s.subscribeLocale(l);
    s.setLocale('ko');
    expect(s.getLocale()).toBe('ko');
    expect(l).toHaveBeenCalledOnce();
  });
});
