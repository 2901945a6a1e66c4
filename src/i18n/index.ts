import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { DICTIONARIES } from './dictionaries';

export { DEV_COMMAND, type DictKey } from './dictionaries';

export type Locale = 'ko' | 'en';
export type LocaleSelection = Locale | 'system';
export type TVars = Record<string, string | number | boolean | null | undefined>;
export type TFunction = (key: string, vars?: TVars) => string;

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
  const listeners = new Set<() => void>();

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

  let current: Locale = storedSelection() ?? systemLocale();

  return {
    getLocale: (): Locale => current,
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
      current = selection === 'system' ? systemLocale() : selection;
      for (const l of [...listeners]) l();
    },
    subscribeLocale(listener: () => void): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

const store = createLocaleStore(browserEnv);
export const getLocale = store.getLocale;
export const systemLocale = store.systemLocale;
export const getLocaleSelection = store.getLocaleSelection;
export const setLocale = store.setLocale;
export const subscribeLocale = store.subscribeLocale;

function fill(text: string, vars?: TVars): string {
  if (vars) {
    for (const [name, value] of Object.entries(vars)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

// Own keys only: a key named like an object built-in ("toString") is no text.
const own = (table: Record<string, string> | undefined, key: string): string | undefined =>
  table && Object.hasOwn(table, key) ? table[key] : undefined;

/** The text of key in locale, else in English, else the key; "{name}" replaced by each var. */
export function translate(locale: Locale, key: string, vars?: TVars): string {
  return fill(own(DICTIONARIES[locale], key) ?? own(DICTIONARIES.en, key) ?? key, vars);
}

/** A part's own texts, the same in every locale: the text of key (else the key), "{name}" replaced by each var. */
export function fixedTexts(table: Record<string, string>): TFunction {
  return (key, vars) => fill(own(table, key) ?? key, vars);
}

export function useLocale(): Locale {
  return useSyncExternalStore(subscribeLocale, getLocale, () => 'en' as Locale);
}

export function useT(): TFunction {
  const locale = useLocale();
  return useCallback((key: string, vars?: TVars) => translate(locale, key, vars), [locale]);
}

/** A block's palette label and hint in locale: its own Korean ones, or its English ones. */
export function blockLabelFor<M extends { label: string; hint: string; en: { label: string; hint: string } }>(
  meta: M,
  locale: Locale = getLocale(),
): M {
  return locale === 'en' ? { ...meta, label: meta.en.label, hint: meta.en.hint } : meta;
}

/** The display name of a palette group id; an id without one shows as itself. */
export function groupLabelFor(group: string, locale: Locale = getLocale()): string {
  const key = `blocks.group.${group}`;
  return Object.hasOwn(DICTIONARIES.en, key) ? translate(locale, key) : group;
}

/** Keeps <html lang> on the current locale. */
export function useDocumentLanguage(): void {
  const locale = useLocale();
  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
}
