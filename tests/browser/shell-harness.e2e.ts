import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, type OpenApp } from './lib/harness';

// The harness itself: the fake shell answers, records, delivers events and handles outside links,
// and the page is served under the application's policy.
describe('browser harness', () => {
  let app: OpenApp;
  beforeAll(async () => {
    // A page without the app, so that only the test's own calls are recorded.
    app = await openApp({
      path: '/no-app-here',
      waitFor: 'body',
      commands: {
        echo: (args) => ({ got: args }),
        fails: { $error: 'plain failure text' },
        'plugin:shell|open': null,
      },
    });
  });
  afterAll(async () => {
    await app?.close();
    await closeSharedBrowser();
  });

  it('answers, rejects with the plain text and records every call', async () => {
    const r = await app.page.evaluate(async () => {
      const inv = (window as any).__LARKSPUR__.core.invoke;
      const ok = await inv('echo', { a: 1 });
      const err = await inv('fails').catch((e: unknown) => e);
      const unknown = await inv('nope').catch((e: unknown) => e);
      return { ok, err, unknown };
    });
    expect(r).toEqual({ ok: { got: { a: 1 } }, err: 'plain failure text', unknown: 'unknown command: nope' });
    expect(app.bridge.calls.map((c) => c.cmd)).toEqual(['echo', 'fails', 'nope']);
  });

  it('delivers events to listeners and forgets removed ones', async () => {
    await app.page.evaluate(async () => {
      const w = window as any;
      w.got = [];
      w.off = await w.__LARKSPUR__.event.listen('hotkey-fired', (e: any) => w.got.push(e.payload));
    });
    expect(await app.bridge.listenerCount(app.page, 'hotkey-fired')).toBe(1);
    expect(await app.bridge.emit(app.page, 'hotkey-fired', { workflowId: 'w' })).toBe(1);
    expect(await app.page.evaluate(() => (window as any).got)).toEqual([{ workflowId: 'w' }]);
    await app.page.evaluate(() => (window as any).off());
    expect(await app.bridge.listenerCount(app.page)).toBe(0);
  });

  it('opens outside links through shell open and keeps the page where it is', async () => {
    await app.page.evaluate(() => {
      for (const href of ['https://example.org/x', 'file:///etc/passwd']) {
        const a = document.createElement('a');
        a.href = href;
        a.target = '_blank';
        a.textContent = href;
        document.body.appendChild(a);
      }
    });
    await app.page.click('a[href^="https:"]');
    await app.page.click('a[href^="file:"]');
    await app.bridge.waitForCall('plugin:shell|open');
    expect(app.bridge.callsOf('plugin:shell|open').map((c) => c.args)).toEqual([{ path: 'https://example.org/x' }]);
    expect(app.context.pages()).toHaveLength(1);
  });

  it('serves the policy: eval works, inline scripts do not', async () => {
    const r = await app.page.evaluate(() => {
      const s = document.createElement('script');
      s.textContent = 'window.inlineRan = true';
      document.head.appendChild(s);
      return { fn: new Function('return 2 + 3')(), inline: (window as any).inlineRan === true };
    });
    expect(r).toEqual({ fn: 5, inline: false });
  });
});
