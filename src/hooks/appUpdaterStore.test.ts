import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DownloadEvent } from '../lib/updater';
import { AUTO_CHECK_DELAY_MS, automationCheckDelayMs, createAppUpdater, type AppUpdaterState, type PendingUpdate } from './appUpdaterStore';

type Step = 'loadUpdater' | 'loadProcess' | 'check' | 'download' | 'relaunch';

// Bindings injected: each update's download plays the given events; `fail` makes one step reject with
// a plain text, as the shell does.
function harness(
  opts: { native?: boolean; offers?: (PendingUpdate | null)[]; events?: DownloadEvent[]; fail?: Step; delayMs?: number } = {},
) {
  const log: string[] = [];
  const states: AppUpdaterState[] = [];
  const offers = [...(opts.offers ?? [])];
  const reject = (step: Step) => (opts.fail === step ? Promise.reject(`${step} failed`) : null);
  const u = createAppUpdater({
    isNative: () => opts.native ?? true,
    ...(opts.delayMs === undefined ? {} : { autoCheckDelayMs: () => opts.delayMs! }),
    loadUpdater: async () => {
      log.push('loadUpdater');
      await reject('loadUpdater');
      return {
        check: async () => {
          log.push('check');
          await reject('check');
          return offers.length > 1 ? offers.shift()! : (offers[0] ?? null);
        },
      };
    },
    loadProcess: async () => {
      log.push('loadProcess');
      await reject('loadProcess');
      return {
        relaunch: async () => {
          log.push('relaunch');
          await reject('relaunch');
        },
      };
    },
  });
  u.subscribe(() => states.push(u.getState()));
  const offer = (version: string, body: string | null = null): PendingUpdate => ({
    version,
    body,
    downloadAndInstall: async (onEvent) => {
      log.push(`download ${version}`);
      for (const e of opts.events ?? []) onEvent?.(e);
      await reject('download');
    },
  });
  return { u, log, states, offers, offer };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('checkForUpdate', () => {
  it('outside the shell stays idle, answers null and calls nothing', async () => {
    const h = harness({ native: false });
    await expect(h.u.checkForUpdate()).resolves.toBeNull();
    await h.u.installUpdate();
    expect(h.u.getState().status).toBe('idle');
    expect(h.log).toEqual([]);
  });

  it('offers an update, reports none, or keeps the error text', async () => {
    const a = harness();
    const update = a.offer('0.2.0', 'Fixes');
    a.offers.push(update);
    await expect(a.u.checkForUpdate()).resolves.toBe(update);
    expect(a.states.map((s) => s.status)).toEqual(['checking', 'available']);
    expect(a.u.getState()).toMatchObject({ updateInfo: { version: '0.2.0', body: 'Fixes' }, error: null });

    const none = harness({ offers: [null] });
    await expect(none.u.checkForUpdate()).resolves.toBeNull();
    expect(none.u.getState()).toMatchObject({ status: 'upToDate', updateInfo: null });

    const bad = harness({ fail: 'check' });
    await expect(bad.u.checkForUpdate()).resolves.toBeNull();
    expect(bad.u.getState()).toMatchObject({ status: 'error', error: 'check failed' });
    // A later check clears the old error as it starts.
    await bad.u.checkForUpdate();
    expect(bad.states[2]).toMatchObject({ status: 'checking', error: null });
  });
});

describe('automatic check', () => {
  it('runs once, 4,000 ms after start, never again', async () => {
    vi.useFakeTimers();
    const h = harness({ offers: [null] });
    h.u.start();
    h.u.start();
    await vi.advanceTimersByTimeAsync(AUTO_CHECK_DELAY_MS - 1);
    expect(h.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.log).toEqual(['loadUpdater', 'check']);
    h.u.stop();
    h.u.start();
    await vi.advanceTimersByTimeAsync(10 * AUTO_CHECK_DELAY_MS);
    expect(h.log).toEqual(['loadUpdater', 'check']);
  });

  it('runs after the wait the shell carries, when it carries one', async () => {
    vi.useFakeTimers();
    const h = harness({ offers: [null], delayMs: 300 });
    h.u.start();
    await vi.advanceTimersByTimeAsync(299);
    expect(h.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.log).toEqual(['loadUpdater', 'check']);
  });

  it('waits what the driven window carries in place of its own delay, when that is a usable number', () => {
    const g = globalThis as { __LARKSPUR_AUTOMATION__?: unknown };
    const cases: [unknown, number][] = [
      [undefined, AUTO_CHECK_DELAY_MS],
      [{ updateCheckDelayMs: 250 }, 250],
      [{ updateCheckDelayMs: 0 }, 0],
      [{ updateCheckDelayMs: '250' }, AUTO_CHECK_DELAY_MS],
      [{ updateCheckDelayMs: -1 }, AUTO_CHECK_DELAY_MS],
      [{ updateCheckDelayMs: Number.NaN }, AUTO_CHECK_DELAY_MS],
    ];
    try {
      for (const [carried, ms] of cases) {
        g.__LARKSPUR_AUTOMATION__ = carried;
        expect(automationCheckDelayMs(), JSON.stringify(carried)).toBe(ms);
      }
    } finally {
      delete g.__LARKSPUR_AUTOMATION__;
    }
  });

  it('is cancelled when the root goes away first, and never armed outside the shell', async () => {
    vi.useFakeTimers();
    const gone = harness({ offers: [null] });
    const stop = gone.u.start();
    await vi.advanceTimersByTimeAsync(AUTO_CHECK_DELAY_MS - 500);
    stop();
    await vi.advanceTimersByTimeAsync(AUTO_CHECK_DELAY_MS);
    expect(gone.log).toEqual([]);

    const browser = harness({ native: false });
    browser.u.start();
    await vi.advanceTimersByTimeAsync(2 * AUTO_CHECK_DELAY_MS);
    expect(browser.log).toEqual([]);
    expect(browser.u.getState().status).toBe('idle');
  });
});

describe('installUpdate', () => {
  const progressOf = (states: AppUpdaterState[]) =>
    states.filter((s) => s.status === 'downloading').map((s) => s.progress);

  it('checks afresh, downloads with progress from the announced size, then relaunches', async () => {
    const h = harness({
      events: [
        { event: 'Started', data: { contentLength: 1000 } },
        { event: 'Progress', data: { chunkLength: 250 } },
        { event: 'Progress', data: { chunkLength: 504 } },
        { event: 'Progress', data: { chunkLength: 400 } },
        { event: 'Finished' },
      ],
    });
    const first = h.offer('0.2.0');
    const fresh = h.offer('0.2.1', 'Newer');
    h.offers.push(first, fresh);
    await h.u.checkForUpdate();
    await h.u.installUpdate();
    // The first Update object is not reused.
    expect(h.log).toEqual(['loadUpdater', 'check', 'loadUpdater', 'loadProcess', 'check', 'download 0.2.1', 'relaunch']);
    expect(progressOf(h.states)).toEqual([0, 25, 75, 100, 100]);
    expect(h.states.slice(2).map((s) => s.status)).toEqual([
      'checking', 'downloading', 'downloading', 'downloading', 'downloading', 'downloading', 'ready',
    ]);
    expect(h.u.getState()).toMatchObject({ status: 'ready', updateInfo: { version: '0.2.1', body: 'Newer' }, progress: 100 });
  });

  it('without a content length stays at 0 % until Finished', async () => {
    const h = harness({
      events: [
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 4096 } },
        { event: 'Progress', data: { chunkLength: 4096 } },
        { event: 'Finished' },
      ],
    });
    h.offers.push(h.offer('0.2.0'));
    await h.u.installUpdate();
    expect(progressOf(h.states)).toEqual([0, 100]);
    expect(h.u.getState().status).toBe('ready');
  });

  it('ends in upToDate without a download when the release was withdrawn meanwhile', async () => {
    const h = harness();
    h.offers.push(h.offer('0.2.0'), null);
    await h.u.checkForUpdate();
    await h.u.installUpdate();
    expect(h.u.getState().status).toBe('upToDate');
    expect(h.log.filter((l) => l.startsWith('download') || l === 'relaunch')).toEqual([]);
  });

  it.each<[Step, string[]]>([
    ['loadUpdater', []],
    ['loadProcess', []],
    ['check', []],
    ['download', ['download 0.2.0']],
    ['relaunch', ['download 0.2.0', 'relaunch']],
  ])('a failure of %s ends in error with its text', async (step, reached) => {
    const h = harness({ fail: step, events: [{ event: 'Finished' }] });
    h.offers.push(h.offer('0.2.0'));
    await h.u.installUpdate();
    expect(h.u.getState()).toMatchObject({ status: 'error', error: `${step} failed` });
    expect(h.log.filter((l) => l.startsWith('download') || l === 'relaunch')).toEqual(reached);
  });
});
