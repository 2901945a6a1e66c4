import { createExternalStore } from '../lib/externalStore';
import { errorText } from '../lib/shellBridge';
import type { DownloadEvent } from '../lib/updater';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'upToDate' | 'downloading' | 'ready' | 'error';
export interface UpdateInfo {
  version: string;
  body: string | null;
}
export interface AppUpdaterState {
  status: UpdateStatus;
  updateInfo: UpdateInfo | null;
  error: string | null;
  /** Whole percent while downloading; null before the first download. */
  progress: number | null;
}

/** What the hook needs of an offered update. */
export interface PendingUpdate {
  version: string;
  body?: string | null;
  downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void>;
}
export interface AppUpdaterDeps {
  isNative: () => boolean;
  loadUpdater: () => Promise<{ check: () => Promise<PendingUpdate | null> }>;
  loadProcess: () => Promise<{ relaunch: () => Promise<void> }>;
  /** The wait before the automatic check; AUTO_CHECK_DELAY_MS when absent. */
  autoCheckDelayMs?: () => number;
}

export const AUTO_CHECK_DELAY_MS = 4000;

/** A window driven by the whole-app tests may carry a shorter wait, set by the shell before the page starts. */
export function automationCheckDelayMs(): number {
  const v = (globalThis as { __LARKSPUR_AUTOMATION__?: { updateCheckDelayMs?: unknown } }).__LARKSPUR_AUTOMATION__?.updateCheckDelayMs;
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : AUTO_CHECK_DELAY_MS;
}

const info = (u: PendingUpdate): UpdateInfo => ({ version: String(u.version ?? ''), body: u.body ?? null });

/** The update state machine, outside React. */
export function createAppUpdater(deps: AppUpdaterDeps) {
  const store = createExternalStore<AppUpdaterState>({ status: 'idle', updateInfo: null, error: null, progress: null });
  let timer: ReturnType<typeof setTimeout> | null = null;
  let autoChecked = false;

  function set(patch: Partial<AppUpdaterState>) {
    store.set({ ...store.getState(), ...patch });
  }

  async function checkForUpdate(): Promise<PendingUpdate | null> {
    if (!deps.isNative()) {
      set({ status: 'idle' });
      return null;
    }
    set({ status: 'checking', error: null });
    try {
      const { check } = await deps.loadUpdater();
      const update = await check();
      if (update) {
        set({ updateInfo: info(update), status: 'available' });
        return update;
      }
      set({ status: 'upToDate', updateInfo: null });
      return null;
    } catch (err) {
      set({ error: errorText(err), status: 'error' });
      return null;
    }
  }

  async function installUpdate(): Promise<void> {
    if (!deps.isNative()) return;
    set({ status: 'checking', error: null });
    try {
      const [{ check }, { relaunch }] = await Promise.all([deps.loadUpdater(), deps.loadProcess()]);
      // Asked again: the release may have been withdrawn or replaced since the first check.
      const update = await check();
      if (!update) {
        set({ status: 'upToDate' });
        return;
      }
      set({ updateInfo: info(update), status: 'downloading', progress: 0 });
      let total = 0;
      let done = 0;
      let settled = false;
      try {
        await update.downloadAndInstall((e) => {
          if (settled || !e) return;
          if (e.event === 'Started') {
            const n = Number(e.data?.contentLength);
            total = Number.isFinite(n) && n > 0 ? n : 0;
          } else if (e.event === 'Progress') {
            done += Number(e.data?.chunkLength) || 0;
            if (total > 0) set({ progress: Math.min(100, Math.round((done / total) * 100)) });
          } else if (e.event === 'Finished') {
            set({ progress: 100 });
          }
        });
      } finally {
        settled = true;
      }
      set({ status: 'ready' });
      await relaunch();
    } catch (err) {
      set({ error: errorText(err), status: 'error' });
    }
  }

  /** Arms the one automatic check; answers the function that cancels it. */
  function start(): () => void {
    if (!autoChecked && !timer && deps.isNative()) {
      timer = setTimeout(() => {
        timer = null;
        autoChecked = true;
        void checkForUpdate();
      }, deps.autoCheckDelayMs?.() ?? AUTO_CHECK_DELAY_MS);
    }
    return stop;
  }

  function stop() {
    if (timer) clearTimeout(timer);
    timer = null;
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    checkForUpdate,
    installUpdate,
    start,
    stop,
  };
}

export type AppUpdater = ReturnType<typeof createAppUpdater>;
