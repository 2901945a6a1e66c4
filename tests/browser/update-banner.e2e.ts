import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

// The update toast against a fake shell: the automatic check, install with progress over the download
// channel, restart, dismiss during a download, and the states that show nothing.

const META = {
  rid: 1,
  currentVersion: '0.1.0',
  version: '0.2.0',
  date: '2026-12-01T00:00:00Z',
  body: 'Fixes',
  rawJson: { version: '0.2.0' },
};

// A download the test finishes: the call waits until release() is called.
function heldDownload() {
  let release: (v: { $error: string } | null) => void = () => {};
  const done = new Promise<{ $error: string } | null>((ok) => (release = ok));
  return { answer: () => done, release: (v: { $error: string } | null = null) => release(v) };
}

function open(extra: Record<string, unknown>, storage?: Record<string, string>) {
  return openApp({
    commands: { ...QUIET_CORE, 'plugin:updater|check': META, 'plugin:process|restart': null, ...extra } as never,
    storage,
  });
}

const held = { main: heldDownload(), dismiss: heldDownload(), failed: heldDownload() };
const apps: Record<string, OpenApp> = {};

// All pages at once: each waits 4 s for its automatic check, so they wait together.
beforeAll(async () => {
  const [main, dismiss, failed, upToDate, checkFails] = await Promise.all([
    open({ 'plugin:updater|download_and_install': held.main.answer }),
    open({ 'plugin:updater|download_and_install': held.dismiss.answer }),
    open({ 'plugin:updater|download_and_install': held.failed.answer }, { 'larkspur.locale.v1': 'en' }),
    open({ 'plugin:updater|check': null }),
    open({ 'plugin:updater|check': { $error: 'request to https://updates.example.org/latest.json failed' } }),
  ]);
  Object.assign(apps, { main, dismiss, failed, upToDate, checkFails });
});
afterAll(async () => {
  await Promise.all(Object.values(apps).map((a) => a.close()));
  await closeSharedBrowser();
});

const banner = (app: OpenApp) => app.page.getByTestId('update-banner');
const title = (app: OpenApp) => app.page.getByTestId('update-title');
const status = (app: OpenApp) => app.page.locator('[data-update-status]').getAttribute('data-update-status');
async function titleBecomes(app: OpenApp, text: string) {
  await app.page.waitForFunction(
    (t) => document.querySelector('[data-testid=update-title]')?.textContent === t,
    text,
    { timeout: 10_000 },
  );
}
async function chunks(app: OpenApp) {
  return app.page.evaluate(() =>
    performance
      .getEntriesByType('resource')
      .filter((e) => /\/assets\/(updater|process)-[^/]*\.js$/.test(e.name))
      .map((e) => ({ name: e.name.replace(/^.*\/assets\/(\w+)-.*$/, '$1'), at: e.startTime })),
  );
}

describe('update banner', () => {
  it('offers the update 4 s after start, installs it with progress from the channel and restarts', async () => {
    const app = apps.main;
    await banner(app).waitFor({ timeout: 15_000 });
    expect(await title(app).innerText()).toBe('업데이트 가능');
    expect(await app.page.getByTestId('update-version').innerText()).toBe('v0.2.0');
    const [check] = app.bridge.callsOf('plugin:updater|check');
    const [first] = app.bridge.calls;
    expect(check.at - first.at).toBeGreaterThanOrEqual(3_900);
    // The updater binding came with the check; the process binding is not needed yet.
    const loaded = await chunks(app);
    expect(loaded.map((c) => c.name)).toEqual(['updater']);
    expect(loaded[0].at).toBeGreaterThanOrEqual(3_900);

    // Bottom-left, 16 px in, 280 px wide; on a narrow window the window width less 32 px.
    const box = (await banner(app).boundingBox())!;
    expect([box.x, Math.round(880 - box.y - box.height), box.width]).toEqual([16, 16, 280]);
    await app.page.setViewportSize({ width: 300, height: 880 });
    expect((await banner(app).boundingBox())!.width).toBe(268);
    await app.page.setViewportSize({ width: 1380, height: 880 });
    await app.screenshot('update-banner-available');

    await app.page.getByRole('button', { name: 'Update now' }).click();
    const [call] = await app.bridge.waitForCall('plugin:updater|download_and_install');
    // A fresh check came first; the Update of the automatic check is not reused.
    expect(app.bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    expect(call.args).toEqual({ onEvent: expect.any(Number), rid: 1 });
    expect((await chunks(app)).map((c) => c.name).sort()).toEqual(['process', 'updater']);
    await titleBecomes(app, '다운로드 중… 0%');
    expect(await app.page.getByRole('button', { name: 'Update now' }).count()).toBe(0);

    const send = (m: unknown) => app.bridge.runCallback(app.page, call.args.onEvent, m);
    expect(await send({ event: 'Started', data: { contentLength: 2000 } })).toBe(true);
    await send({ event: 'Progress', data: { chunkLength: 500 } });
    await titleBecomes(app, '다운로드 중… 25%');
    await app.screenshot('update-banner-downloading');
    await send({ event: 'Progress', data: { chunkLength: 1000 } });
    await titleBecomes(app, '다운로드 중… 75%');
    await send({ event: 'Finished' });
    await titleBecomes(app, '다운로드 중… 100%');
    expect(app.bridge.callsOf('plugin:process|restart')).toHaveLength(0);

    held.main.release();
    await app.bridge.waitForCall('plugin:process|restart');
    await titleBecomes(app, '재시작 중…');
    expect(app.pageErrors).toEqual([]);
  });

  it('dismissed during a download hides at once, and the install still restarts', async () => {
    const app = apps.dismiss;
    await banner(app).waitFor({ timeout: 15_000 });
    await app.page.getByRole('button', { name: 'Update now' }).click();
    const [call] = await app.bridge.waitForCall('plugin:updater|download_and_install');
    const send = (m: unknown) => app.bridge.runCallback(app.page, call.args.onEvent, m);
    // No announced size: the progress stays at 0 %.
    await send({ event: 'Started', data: {} });
    await send({ event: 'Progress', data: { chunkLength: 4096 } });
    await titleBecomes(app, '다운로드 중… 0%');
    await app.page.getByRole('button', { name: '닫기' }).click();
    await banner(app).waitFor({ state: 'detached' });
    await send({ event: 'Finished' });
    held.dismiss.release();
    await app.bridge.waitForCall('plugin:process|restart');
    expect(await status(app)).toBe('ready');
    expect(await banner(app).count()).toBe(0);
  });

  it('a failed install shows its text; an up-to-date or failed check shows nothing', async () => {
    const app = apps.failed;
    await banner(app).waitFor({ timeout: 15_000 });
    expect(await title(app).innerText()).toBe('Update available');
    await app.page.getByRole('button', { name: 'Update now' }).click();
    await app.bridge.waitForCall('plugin:updater|download_and_install');
    await titleBecomes(app, 'Downloading… 0%');
    held.failed.release({ $error: 'the update signature does not verify: signature verification failed' });
    await titleBecomes(app, 'Update failed');
    expect(await app.page.getByTestId('update-error').innerText()).toBe(
      'the update signature does not verify: signature verification failed',
    );
    expect(app.bridge.callsOf('plugin:process|restart')).toHaveLength(0);
    await app.screenshot('update-banner-failed');
    await app.page.getByRole('button', { name: 'Dismiss' }).click();
    await banner(app).waitFor({ state: 'detached' });

    for (const [quiet, want] of [
      [apps.upToDate, 'upToDate'],
      [apps.checkFails, 'error'],
    ] as const) {
      await quiet.page.waitForFunction(
        (s) => document.querySelector('[data-update-status]')?.getAttribute('data-update-status') === s,
        want,
        { timeout: 15_000 },
      );
      expect(await banner(quiet).count()).toBe(0);
      expect(quiet.bridge.callsOf('plugin:updater|check')).toHaveLength(1);
      expect(quiet.bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(0);
    }
  });
});
