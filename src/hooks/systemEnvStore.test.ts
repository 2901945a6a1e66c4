import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BROWSER_REQUEST_REFUSED,
  createSystemEnv,
  mapIdentity,
  mapStatus,
  mergeInstalledApps,
  resetAutoOpenForTests,
} from './systemEnvStore';
import type { InstalledApp } from '../lib/installedApp';

describe('answer mapping', () => {
  it.each([
    [{ accessibility: true, screen_recording: true, automation: false }, [true, true, false]],
    [{ accessibility: false, screenRecording: true, automation: true }, [false, true, true]],
    [{ accessibility: 'yes', screen_recording: 1 }, [false, false, false]],
    [null, [false, false, false]],
  ])('status %j', (answer, [a, s, m]) => {
    expect(mapStatus(answer)).toEqual({ accessibility: a, screenRecording: s, automation: m });
  });

  it.each([
    [{ executable: '/x', bundle_id: 'b', process_name: 'p' }, { executable: '/x', bundleId: 'b', processName: 'p' }],
    [{ executable: '/x', bundleId: 'b', processName: 'p' }, { executable: '/x', bundleId: 'b', processName: 'p' }],
    [{}, { executable: '', bundleId: '', processName: '' }],
    [null, null],
  ])('identity %j', (answer, out) => {
    expect(mapIdentity(answer)).toEqual(out);
  });

  const withIcon: InstalledApp = { name: 'Safari', path: '/A/Safari.app', category: '브라우저', iconDataUrl: 'data:image/png;base64,S' };
  it.each([
    ['an empty answer keeps the old list', [withIcon], [], [withIcon]],
    ['a non-array keeps the old list', [withIcon], null, [withIcon]],
    [
      'objects map both key styles, plain strings get no path',
      [],
      [
        { name: 'A', path: '/a', category: '', icon_data_url: 'data:image/png;base64,A' },
        { name: 'B', path: '/b', category: '개발', iconDataUrl: 'data:image/png;base64,B' },
        'Plain',
        42,
      ],
      [
        { name: 'A', path: '/a', category: '기타', iconDataUrl: 'data:image/png;base64,A' },
        { name: 'B', path: '/b', category: '개발', iconDataUrl: 'data:image/png;base64,B' },
        { name: 'Plain', path: '', category: '기타', iconDataUrl: null },
      ],
    ],
    [
      'a new answer keeps an icon already loaded for the same path',
      [withIcon],
      [{ name: 'Safari', path: '/A/Safari.app', category: '브라우저' }, { name: 'Mail', path: '/A/Mail.app', category: '커뮤니케이션' }],
      [withIcon, { name: 'Mail', path: '/A/Mail.app', category: '커뮤니케이션', iconDataUrl: null }],
    ],
  ])('apps: %s', (_n, prev, answer, out) => {
    expect(mergeInstalledApps(prev as InstalledApp[], answer)).toEqual(out);
  });
});

type Table = Record<string, unknown | ((args?: Record<string, unknown>) => unknown)>;
function harness(table: Table, native = true) {
  const calls: string[] = [];
  const logs: [string, string | undefined][] = [];
  const openSettings = vi.fn();
  const env = createSystemEnv({
    isNative: () => native,
    addLog: (m, t) => logs.push([m, t]),
    openSettings,
    invoke: async (cmd, args) => {
      calls.push(cmd);
      const a = table[cmd];
      const v = typeof a === 'function' ? await (a as (x?: unknown) => unknown)(args) : a;
      if (v instanceof Error) throw v;
      return v;
    },
  });
  return { env, calls, logs, openSettings, table };
}
const GRANTED = { accessibility: true, screen_recording: true, automation: true };
const NONE = { accessibility: false, screen_recording: false, automation: false };

beforeEach(() => {
  resetAutoOpenForTests();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('refresh', () => {
  it('does nothing outside the shell', async () => {
    const h = harness({}, false);
    await h.env.refresh();
    expect(h.calls).toEqual([]);
    expect(h.env.getState().shellReady).toBe(false);
  });

  it('reads status, identity and apps in that order', async () => {
    const h = harness({
      get_permissions_status: GRANTED,
      get_app_identity: { executable: '/e', bundle_id: 'b', process_name: 'p' },
      list_installed_apps: ['Safari'],
    });
    await h.env.refresh();
    expect(h.calls).toEqual(['get_permissions_status', 'get_app_identity', 'list_installed_apps']);
    const s = h.env.getState();
    expect(s.shellReady).toBe(true);
    expect(s.permissions).toEqual({ accessibility: true, screenRecording: true, automation: true });
    expect(s.appIdentity?.processName).toBe('p');
    expect(s.installedApps.map((a) => a.name)).toEqual(['Safari']);
  });

  it('stops at a failing call, keeps the last state and tells only the console', async () => {
    const h = harness({ get_permissions_status: GRANTED, get_app_identity: new Error('x'), list_installed_apps: ['A'] });
    await h.env.refresh();
    expect(h.calls).toEqual(['get_permissions_status', 'get_app_identity']);
    expect(h.env.getState().permissions.accessibility).toBe(true);
    expect(h.logs).toEqual([]);
    expect(console.error).toHaveBeenCalled();
  });

  it('drops a status answer that arrives after a later-started one', async () => {
    let release!: (v: unknown) => void;
    let n = 0;
    const h = harness({
      get_permissions_status: () => (++n === 1 ? new Promise((ok) => (release = ok)) : GRANTED),
      get_app_identity: null,
      list_installed_apps: [],
    });
    const slow = h.env.refresh();
    await h.env.refresh();
    release(NONE);
    await slow;
    expect(h.env.getState().permissions.accessibility).toBe(true);
  });
});

describe('opening the settings dialog by itself', () => {
  it('waits for the first real answer and opens once when a permission is missing', async () => {
    const h = harness({ get_permissions_status: { ...GRANTED, automation: false }, get_app_identity: null, list_installed_apps: [] });
    expect(h.openSettings).not.toHaveBeenCalled();
    await h.env.refresh();
    await h.env.refresh();
    expect(h.openSettings).toHaveBeenCalledTimes(1);
    // A second store in the same process (a remount) does not open it again.
    const h2 = harness({ get_permissions_status: NONE, get_app_identity: null, list_installed_apps: [] });
    await h2.env.refresh();
    expect(h2.openSettings).not.toHaveBeenCalled();
  });

  it('stays closed when everything is granted, even though the state starts all false', async () => {
    const h = harness({ get_permissions_status: GRANTED, get_app_identity: null, list_installed_apps: [] });
    h.env.start();
    await vi.waitFor(() => expect(h.env.getState().permissions.automation).toBe(true));
    h.env.stop();
    expect(h.openSettings).not.toHaveBeenCalled();
  });
});

describe('timers', () => {
  it('refresh at 0, 400, 1500, 4000 ms then every 5000 ms, faster while a request is pending, none after stop', async () => {
    vi.useFakeTimers();
    const h = harness({ get_permissions_status: NONE, get_app_identity: null, list_installed_apps: [] });
    const statusReads = () => h.calls.filter((c) => c === 'get_permissions_status').length;
    const at = async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      return statusReads();
    };
    h.env.start();
    expect(await at(0)).toBe(1);
    expect(await at(399)).toBe(1);
    expect(await at(1)).toBe(2); // 400
    expect(await at(1100)).toBe(3); // 1500
    expect(await at(2500)).toBe(4); // 4000
    expect(await at(1000)).toBe(5); // 5000
    expect(await at(5000)).toBe(6); // 10000

    h.table.request_automation_permission = null;
    h.table.open_privacy_settings = null;
    await h.env.requestPermission('automation');
    expect(h.env.getState().requestingPermission.automation).toBe(true);
    const before = statusReads();
    expect(await at(3000)).toBe(before + 2); // two pending refreshes at 1500 and 3000

    h.env.stop();
    const stopped = statusReads();
    expect(await at(20_000)).toBe(stopped);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a start, stop, start (a development double mount) leaves one set of timers', async () => {
    vi.useFakeTimers();
    const h = harness({ get_permissions_status: GRANTED, get_app_identity: null, list_installed_apps: [] });
    h.env.start();
    h.env.stop();
    h.env.start();
    expect(vi.getTimerCount()).toBe(4);
    h.env.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('requestPermission', () => {
  const base = { get_app_identity: null, list_installed_apps: [], open_privacy_settings: null };

  it('is refused in browser mode with a log line and no command', async () => {
    const h = harness({}, false);
    await h.env.requestPermission('accessibility');
    expect(h.calls).toEqual([]);
    expect(h.logs).toEqual([[BROWSER_REQUEST_REFUSED, 'error']]);
  });

  it.each([
    ['accessibility', 'request_accessibility_permission', 'accessibility', false],
    ['screenRecording', 'request_screen_recording_permission', 'screen', true],
    ['automation', 'request_automation_permission', 'automation', false],
  ] as const)('%s still missing: opens the pane and waits', async (kind, cmd, pane, hint) => {
    const panes: unknown[] = [];
    const h = harness({ ...base, [cmd]: null, get_permissions_status: NONE, open_privacy_settings: (a: unknown) => void panes.push(a) });
    await h.env.requestPermission(kind);
    expect(h.calls[0]).toBe(cmd);
    expect(h.calls.filter((c) => c === 'get_permissions_status')).toHaveLength(2);
    expect(panes).toEqual([{ pane }]);
    const s = h.env.getState();
    expect(s.requestingPermission[kind]).toBe(true);
    expect(s.needsRestartHint).toBe(hint);
  });

  it('granted at once: nothing pending, no pane', async () => {
    const h = harness({ ...base, request_accessibility_permission: null, get_permissions_status: GRANTED });
    await h.env.requestPermission('accessibility');
    expect(h.calls).not.toContain('open_privacy_settings');
    expect(h.env.getState().requestingPermission.accessibility).toBe(false);
  });

  it('a failing pane is ignored', async () => {
    const h = harness({ ...base, request_automation_permission: null, get_permissions_status: NONE, open_privacy_settings: new Error('no') });
    await h.env.requestPermission('automation');
    expect(h.env.getState().requestingPermission.automation).toBe(true);
    expect(h.logs).toEqual([]);
  });

  it.each([
    ['the request', { request_accessibility_permission: () => Promise.reject('denied by system'), get_permissions_status: NONE }, 'denied by system'],
    [
      'the second status read',
      (() => {
        let n = 0;
        return {
          request_accessibility_permission: null,
          get_permissions_status: () => (++n >= 2 ? Promise.reject(new Error('probe broke')) : NONE),
        };
      })(),
      'probe broke',
    ],
  ])('a failure of %s is logged and marks nothing', async (_n, t, text) => {
    const h = harness({ ...base, ...t });
    await h.env.requestPermission('accessibility');
    expect(h.logs).toEqual([[`권한 요청 실패: ${text}`, 'error']]);
    expect(h.env.getState().requestingPermission.accessibility).toBe(false);
  });

  it('a pending grant seen later is unmarked and announced once; the restart hint goes', async () => {
    let granted = false;
    const h = harness({
      ...base,
      request_screen_recording_permission: null,
      get_permissions_status: () => ({ ...GRANTED, screen_recording: granted }),
    });
    await h.env.requestPermission('screenRecording');
    expect(h.env.getState().needsRestartHint).toBe(true);
    granted = true;
    await h.env.refresh();
    await h.env.refresh();
    const s = h.env.getState();
    expect(s.requestingPermission.screenRecording).toBe(false);
    expect(s.needsRestartHint).toBe(false);
    expect(h.logs).toEqual([['화면 기록 권한 승인됨', 'success']]);
  });
});
