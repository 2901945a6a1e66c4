// The interface's language: the stored choice, else the system's.
import { createExternalStore } from '../lib/externalStore';

export type Locale = 'ko' | 'en';
export type LocaleSelection = Locale | 'system';

export const LOCALE_KEY = 'larkspur.locale.v1';

interface StorageLike {
  getItem(k: string): string | null;
  setItem(k: string, v: string): void;
  removeItem(k: string): void;
}
interface NavigatorLike {
  language?: string;
  userLanguage?: string;
}
export interface LocaleEnv {
  storage: () => StorageLike | undefined;
  navigator: () => NavigatorLike | undefined;
}

const browserEnv: LocaleEnv = {
  storage: () => (typeof localStorage === 'undefined' ? undefined : localStorage),
  navigator: () => (typeof navigator === 'undefined' ? undefined : (navigator as NavigatorLike)),
};

/** A locale store over the given storage and navigator; the app uses the one below. */
export function createLocaleStore(env: LocaleEnv) {
  function storedSelection(): Locale | null {
    try {
      const v = env.storage()?.getItem(LOCALE_KEY);
      return v === 'ko' || v === 'en' ? v : null;
    } catch {
      return null;
    }
  }

  function systemLocale(): Locale {
    try {
      const nav = env.navigator();
      const lang = String(nav?.language || nav?.userLanguage || 'en').toLowerCase();
      return lang.startsWith('ko') ? 'ko' : 'en';
    } catch {
      return 'en';
    }
  }

  const current = createExternalStore<Locale>(storedSelection() ?? systemLocale());

  return {
    getLocale: current.getState,
    systemLocale,
    getLocaleSelection: (): LocaleSelection => storedSelection() ?? 'system',
    setLocale(selection: LocaleSelection) {
      try {
        const s = env.storage();
        if (selection === 'system') s?.removeItem(LOCALE_KEY);
        else s?.setItem(LOCALE_KEY, selection);
      } catch {
        // A store that cannot be written behaves as if nothing were stored.
      }
      current.set(selection === 'system' ? systemLocale() : selection);
    },
    subscribeLocale: current.subscribe,
  };
}

const store = createLocaleStore(browserEnv);
export const getLocale = store.getLocale;
export const systemLocale = store.systemLocale;
export const getLocaleSelection = store.getLocaleSelection;
export const setLocale = store.setLocale;
export const subscribeLocale = store.subscribeLocale;
