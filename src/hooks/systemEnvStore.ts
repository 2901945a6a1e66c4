import { createExternalStore } from '../lib/externalStore';
import type { InstalledApp } from '../lib/installedApp';
import { errorText } from '../lib/shellBridge';
import type { LogType } from '../lib/log';

export type PermissionKind = 'accessibility' | 'screenRecording' | 'automation';
export interface Permissions {
  accessibility: boolean;
  screenRecording: boolean;
  automation: boolean;
}
export interface AppIdentity {
  executable: string;
  bundleId: string;
  processName: string;
}

export const NO_PERMISSIONS: Permissions = { accessibility: false, screenRecording: false, automation: false };
export const OTHER_CATEGORY = '기타';

const REQUEST_COMMAND: Record<PermissionKind, string> = {
  accessibility: 'request_accessibility_permission',
  screenRecording: 'request_screen_recording_permission',
  automation: 'request_automation_permission',
};
const PRIVACY_PANE: Record<PermissionKind, string> = {
  accessibility: 'accessibility',
  screenRecording: 'screen',
  automation: 'automation',
};
const GRANTED_LINE: Record<PermissionKind, string> = {
  accessibility: '손쉬운 사용 권한 승인됨',
  screenRecording: '화면 기록 권한 승인됨',
  automation: '자동화 권한 승인됨',
};
export const BROWSER_REQUEST_REFUSED = '권한 요청은 데스크톱 앱에서만 할 수 있습니다.';

/** Timer schedule of the refresh: once at start, at these delays, then on the interval. */
export const REFRESH_DELAYS_MS = [400, 1500, 4000];
export const REFRESH_INTERVAL_MS = 5000;
export const PENDING_INTERVAL_MS = 1500;

function rec(x: unknown): Record<string, unknown> | null {
  return x && typeof x === 'object' && !Array.isArray(x) ? (x as Record<string, unknown>) : null;
}
const str = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));

export function mapStatus(answer: unknown): Permissions {
  const o = rec(answer) ?? {};
  return {
    accessibility: o.accessibility === true,
    screenRecording: (o.screen_recording ?? o.screenRecording) === true,
    automation: o.automation === true,
  };
}

export function mapIdentity(answer: unknown): AppIdentity | null {
  const o = rec(answer);
  if (!o) return null;
  return {
    executable: str(o.executable),
    bundleId: str(o.bundle_id ?? o.bundleId),
    processName: str(o.process_name ?? o.processName),
  };
}

export function mapInstalledApp(item: unknown): InstalledApp | null {
  if (typeof item === 'string') return { name: item, path: '', category: OTHER_CATEGORY, iconDataUrl: null };
  const o = rec(item);
  if (!o) return null;
  const icon = o.iconDataUrl ?? o.icon_data_url;
  return {
    name: str(o.name),
    path: str(o.path),
    category: str(o.category) || OTHER_CATEGORY,
    iconDataUrl: typeof icon === 'string' && icon ? icon : null,
  };
}

/** A non-empty answer replaces the list; apps keep an icon already loaded for the same path. */
export function mergeInstalledApps(prev: InstalledApp[], answer: unknown): InstalledApp[] {
  if (!Array.isArray(answer) || answer.length === 0) return prev;
  const icons = new Map(prev.filter((a) => a.path && a.iconDataUrl).map((a) => [a.path, a.iconDataUrl]));
  return answer
    .map(mapInstalledApp)
    .filter((a): a is InstalledApp => a !== null)
    .map((a) => (a.path && icons.has(a.path) ? { ...a, iconDataUrl: icons.get(a.path)! } : a));
}

export interface SystemEnvState {
  permissions: Permissions;
  requestingPermission: Permissions;
  shellReady: boolean;
  appIdentity: AppIdentity | null;
  needsRestartHint: boolean;
  installedApps: InstalledApp[];
}

export interface SystemEnvDeps {
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  isNative: () => boolean;
  addLog: (message: string, type?: LogType) => void;
  /** Called once, after the first real status answer, when Accessibility or Automation is missing. */
  openSettings: () => void;
}

// The automatic opening of the settings dialog is decided once per process, on the first real answer.
let autoOpenDecided = false;
export function resetAutoOpenForTests() {
  autoOpenDecided = false;
}

/** The permission, identity and installed-app state with its refresh timers, outside React. */
export function createSystemEnv(deps: SystemEnvDeps) {
  const store = createExternalStore<SystemEnvState>({
    permissions: NO_PERMISSIONS,
    requestingPermission: NO_PERMISSIONS,
    shellReady: false,
    appIdentity: null,
    needsRestartHint: false,
    installedApps: [],
  });
  let timers: ReturnType<typeof setTimeout>[] = [];
  let interval: ReturnType<typeof setInterval> | null = null;
  let pendingInterval: ReturnType<typeof setInterval> | null = null;
  let running = false;
  // Overlapping refreshes: a status answer is applied only when no later-started read has been applied.
  let statusSeq = 0;
  let appliedStatusSeq = 0;

  function set(patch: Partial<SystemEnvState>) {
    let next = { ...store.getState(), ...patch };
    // A pending kind that is now granted stops pending and says so, once.
    const granted = (Object.keys(GRANTED_LINE) as PermissionKind[]).filter(
      (k) => next.requestingPermission[k] && next.permissions[k],
    );
    if (granted.length) {
      const requesting = { ...next.requestingPermission };
      for (const k of granted) requesting[k] = false;
      next = { ...next, requestingPermission: requesting };
      if (granted.includes('screenRecording')) next.needsRestartHint = false;
    }
    store.set(next);
    for (const k of granted) deps.addLog(GRANTED_LINE[k], 'success');
    syncPendingTimer();
  }

  function applyStatus(seq: number, answer: unknown): Permissions {
    const permissions = mapStatus(answer);
    if (seq > appliedStatusSeq) {
      appliedStatusSeq = seq;
      set({ permissions });
    }
    if (!autoOpenDecided) {
      autoOpenDecided = true;
      if (!permissions.accessibility || !permissions.automation) deps.openSettings();
    }
    return permissions;
  }

  async function readStatus(): Promise<Permissions> {
    const seq = ++statusSeq;
    return applyStatus(seq, await deps.invoke('get_permissions_status'));
  }

  /** One refresh; answers the permission state it leaves. */
  async function refresh(): Promise<Permissions> {
    if (!deps.isNative()) {
      if (store.getState().shellReady) set({ shellReady: false });
      return store.getState().permissions;
    }
    if (!store.getState().shellReady) set({ shellReady: true });
    try {
      await readStatus();
      const identity = mapIdentity(await deps.invoke('get_app_identity'));
      if (identity) set({ appIdentity: identity });
      const apps = await deps.invoke('list_installed_apps');
      const merged = mergeInstalledApps(store.getState().installedApps, apps);
      if (merged !== store.getState().installedApps) set({ installedApps: merged });
    } catch (err) {
      console.error('permission refresh failed:', err);
    }
    return store.getState().permissions;
  }

  async function requestPermission(kind: PermissionKind): Promise<void> {
    if (!deps.isNative()) {
      deps.addLog(BROWSER_REQUEST_REFUSED, 'error');
      return;
    }
    try {
      await deps.invoke(REQUEST_COMMAND[kind] ?? REQUEST_COMMAND.automation);
      await refresh();
      const now = await readStatus();
      if (now[kind]) return;
      try {
        await deps.invoke('open_privacy_settings', { pane: PRIVACY_PANE[kind] });
      } catch {
        // The pane not opening changes nothing: the row still offers the button.
      }
      set({
        requestingPermission: { ...store.getState().requestingPermission, [kind]: true },
        ...(kind === 'screenRecording' ? { needsRestartHint: true } : {}),
      });
    } catch (err) {
      deps.addLog(`권한 요청 실패: ${errorText(err)}`, 'error');
    }
  }

  function syncPendingTimer() {
    const anyPending = Object.values(store.getState().requestingPermission).some(Boolean);
    if (running && anyPending && !pendingInterval) {
      pendingInterval = setInterval(() => void refresh(), PENDING_INTERVAL_MS);
    } else if ((!running || !anyPending) && pendingInterval) {
      clearInterval(pendingInterval);
      pendingInterval = null;
    }
  }

  function start(): () => void {
    if (running) return stop;
    running = true;
    void refresh();
    timers = REFRESH_DELAYS_MS.map((ms) => setTimeout(() => void refresh(), ms));
    interval = setInterval(() => void refresh(), REFRESH_INTERVAL_MS);
    syncPendingTimer();
    return stop;
  }

  function stop() {
    running = false;
    timers.forEach(clearTimeout);
    timers = [];
    if (interval) clearInterval(interval);
    interval = null;
    syncPendingTimer();
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    refresh,
    requestPermission,
    setInstalledApps(update: InstalledApp[] | ((prev: InstalledApp[]) => InstalledApp[])) {
      set({ installedApps: typeof update === 'function' ? update(store.getState().installedApps) : update });
    },
    start,
    stop,
  };
}

export type SystemEnv = ReturnType<typeof createSystemEnv>;
