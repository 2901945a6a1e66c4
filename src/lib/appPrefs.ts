// Which applications the user starred or hid in the app picker: JSON arrays of names.
export const HIDDEN_APPS_KEY = 'brackwater-hidden-apps';
export const FAVORITE_APPS_KEY = 'brackwater-favorite-apps';

function load(key: string): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(key) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function save(key: string, names: string[]): void {
  try {
    localStorage.setItem(key, JSON.stringify(names));
  } catch {
    // Unwritable storage: the choice lasts until the picker goes away.
  }
}

export const loadHiddenApps = () => load(HIDDEN_APPS_KEY);
export const saveHiddenApps = (names: string[]) => save(HIDDEN_APPS_KEY, names);
export const loadFavoriteApps = () => load(FAVORITE_APPS_KEY);
export const saveFavoriteApps = (names: string[]) => save(FAVORITE_APPS_KEY, names);
