import type { InstalledApp } from '../lib/installedApp';

export const STARRED_GROUP = '즐겨찾기';
export const CATEGORY_ORDER = ['브라우저', '커뮤니케이션', '생산성', '개발', '미디어', '유틸리티', '시스템', '기타'];
export const AVATAR_PALETTE = ['#64d2ff', '#28c840', '#ffbd2e', '#ff6961', '#bf5af2', '#5ac8fa', '#ff9f0a'];

export interface PickerRow {
  app: InstalledApp;
  starred: boolean;
  hidden: boolean;
}
export interface PickerGroup {
  group: string;
  rows: PickerRow[];
}

/** Filters and groups the apps for the open list: starred first, then the fixed categories. */
export function groupApps(
  apps: InstalledApp[],
  opts: { hidden: string[]; starred: string[]; showHidden: boolean; query: string },
): PickerGroup[] {
  const hidden = new Set(opts.hidden);
  const starred = new Set(opts.starred);
  const q = opts.query.trim().toLowerCase();
  const rows: PickerRow[] = apps
    .filter((a) => opts.showHidden || !hidden.has(a.name))
    .filter((a) => !q || a.name.toLowerCase().includes(q))
    .map((app) => ({ app, starred: starred.has(app.name), hidden: hidden.has(app.name) }));
  const groups: PickerGroup[] = [{ group: STARRED_GROUP, rows: rows.filter((r) => r.starred) }];
  for (const category of CATEGORY_ORDER) {
    groups.push({ group: category, rows: rows.filter((r) => !r.starred && r.app.category === category) });
  }
  return groups.filter((g) => g.rows.length > 0);
}

export function avatarColourIndex(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (h + name.charCodeAt(i) * 17) % 7;
  return h;
}
export const avatarColour = (name: string) => AVATAR_PALETTE[avatarColourIndex(name)];
export function avatarLetter(name: string): string {
  const t = name.trim();
  return t ? [...t][0].toUpperCase() : '?';
}
export const avatarFontSize = (size: number) => Math.max(9, size * 0.55);

export const ICON_BATCH = 8;
export const ICON_START_DELAY_MS = 250;
export const ICON_GAP_MS = 150;

/**
 * The picker's icon loader: each path is asked at most once per picker; on opening the list the first
 * eight apps without an icon are queued, asked one at a time from 250 ms after opening, 150 ms apart.
 * Closing stops it and drops what arrives later.
 */
export function createIconLoader(deps: {
  ask: (path: string) => Promise<string | null>;
  onIcon: (path: string, dataUrl: string) => void;
}) {
  const asked = new Set<string>();
  let queue: string[] = [];
  let isOpen = false;
  let disposed = false;
  let generation = 0;
  let loading = false;
  let due = false;
  let startTimer: ReturnType<typeof setTimeout> | null = null;

  const wanted = (a: InstalledApp | undefined): a is InstalledApp => !!a && !!a.path && !a.iconDataUrl && !asked.has(a.path);
  const sleep = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

  async function loader() {
    if (loading) return;
    loading = true;
    const gen = generation;
    try {
      while (queue.length > 0 && gen === generation && isOpen && !disposed) {
        const path = queue.shift()!;
        if (asked.has(path)) continue;
        asked.add(path);
        let answer: string | null = null;
        try {
          answer = await deps.ask(path);
        } catch {
          answer = null;
        }
        if (gen !== generation || !isOpen || disposed) break;
        if (answer) deps.onIcon(path, answer);
        await sleep(ICON_GAP_MS);
      }
    } finally {
      loading = false;
    }
    // A reopening while this one was still waiting continues with its own queue.
    if (due && isOpen && !disposed && queue.length > 0) void loader();
  }

  return {
    /** The current value's icon, asked at once. */
    askCurrent(app: InstalledApp | undefined) {
      if (disposed || !wanted(app)) return;
      asked.add(app.path);
      deps
        .ask(app.path)
        .then((answer) => {
          if (answer && !disposed) deps.onIcon(app.path, answer);
        })
        .catch(() => {});
    },
    open(apps: InstalledApp[]) {
      if (disposed) return;
      isOpen = true;
      generation++;
      due = false;
      queue = apps.filter(wanted).slice(0, ICON_BATCH).map((a) => a.path);
      if (startTimer) clearTimeout(startTimer);
      startTimer = setTimeout(() => {
        startTimer = null;
        due = true;
        void loader();
      }, ICON_START_DELAY_MS);
    },
    close() {
      isOpen = false;
      generation++;
      due = false;
      queue = [];
      if (startTimer) clearTimeout(startTimer);
      startTimer = null;
    },
    dispose() {
      this.close();
      disposed = true;
    },
    wasAsked: (path: string) => asked.has(path),
  };
}
