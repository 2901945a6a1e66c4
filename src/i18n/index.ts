import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { DICTIONARIES } from './dictionaries';
import { getLocale, subscribeLocale, type Locale } from './localeStore';

export { DEV_COMMAND, type DictKey } from './dictionaries';

export type TVars = Record<string, string | number | boolean | null | undefined>;
export type TFunction = (key: string, vars?: TVars) => string;

export {
  getLocale,
  getLocaleSelection,
  LOCALE_KEY,
  setLocale,
  subscribeLocale,
  systemLocale,
  type Locale,
  type LocaleSelection,
} from './localeStore';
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
