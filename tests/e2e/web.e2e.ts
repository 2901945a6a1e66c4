// The local bridge on the real binary: a workflow started from the window opens a page (recording
// osascript), waits for the extension's signal, and a request to the bridge ends that wait; a web page's
// request does not. A second instance cannot bind the port, says so and works on. The app listens on a
// free port of its own (the test override of --automation), so another program on 3012 changes nothing.
import net from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, logLines as appLogLines, until, type LarkspurApp } from './lib/app';
import type { ElementRef } from './lib/webdriver';

const LISTENING = /Local HTTP bridge listening on http:\/\/127\.0\.0\.1:(\d+)\.\.\.\n/;
const bindFailed = (port: number) =>
  `Failed to bind to local port ${port}: Address already in use (os error 98). Chrome extension bridge unavailable.`;
const SIGNAL_REPLY =
  'HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n' +
  'Access-Control-Allow-Headers: Content-Type\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n' +
  '{"status":"ok","received":true}\r\n';

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });
const WORKFLOW = {
  id: 'wf_1700000000000_web001',
  name: '웹 로딩',
  blocks: [
    blk('n', 'web_navigate', '열기', 'browser:Google Chrome;url:https://shop.example/a?b="c";newTab:1', 80),
    blk('w', 'web_loading_wait', '로딩', 'mode:websocket;browser:Google Chrome;timeout:60', 320),
    blk('e', 'web_extract', '본문', 'browser:Google Chrome;kind:text;selector:main;output:log', 560),
  ],
  edges: [
    { id: 'e_1', source: 'n', target: 'w', sourceHandle: null, targetHandle: null },
    { id: 'e_2', source: 'w', target: 'e', sourceHandle: null, targetHandle: null },
  ],
  schedule: { enabled: false, cron: '0 9 * * *' },
  hotkey: null,
  updatedAt: 1700000000000,
};

/** One request as raw bytes; everything the bridge sends back until it closes. */
function ask(port: number, request: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    const s = net.connect(port, '127.0.0.1', () => s.write(request));
    s.on('data', (d) => chunks.push(d));
    s.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    s.on('error', reject);
  });
}

describe('the local bridge in the running app', () => {
  let app: LarkspurApp;
  let port = 0;
  const output = () => app.driverLog.join('');
  const logLines = () => appLogLines(app);

  beforeAll(async () => {
    app = await launchApp({
      files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([WORKFLOW]) },
      env: {
        LARKSPUR_LOCAL_BRIDGE_PORT: '0',
        FAKE_OSASCRIPT_MATCH: 'execute javascript',
        FAKE_OSASCRIPT_MATCH_STDOUT: '{\n  "text": "주문 목록"\n}\n',
      },
    });
    port = Number(await until('the bridge line', () => LISTENING.exec(output())?.[1], 20_000));
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('a request to the bridge ends the page-load wait of a workflow run from the window', async () => {
    expect(port).toBeGreaterThan(0);
    expect(output()).toContain(`local bridge: test override: port 0\n`);
    // The stored workflow is active once the list has loaded (the frame speaks the system's language).
    const run = await until('the run button', async () =>
      (await app.session.execute<ElementRef | null>(
        `return [...document.querySelectorAll('[data-testid="header"] button')].find((b) => ['실행', 'Run'].includes(b.textContent.trim())) ?? null;`,
      )) ?? undefined,
      20_000,
    );
    await app.session.click(run);
    await until('the wait block', async () => ((await logLines()).some(([t]) => t === '▶ 로딩 (web_loading_wait)') ? true : undefined), 20_000);

    // A web page cannot end the wait, even from the loopback address.
    const refused = await ask(port, `GET /complete HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: https://evil.example\r\n\r\n`);
    expect(refused.startsWith('HTTP/1.1 403 Forbidden\r\n')).toBe(true);
    expect(await app.invoke('check_web_load_status')).toBe(false);

    expect(await ask(port, `GET /complete?tab=1 HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: chrome-extension://abcdefghijklmnop\r\n\r\n`)).toBe(SIGNAL_REPLY);
    const lines = await until('the end of the run', async () => {
      const l = await logLines();
      return l.some(([t]) => t === '실행 완료') ? l : undefined;
    }, 20_000);
    expect(lines.filter(([, type]) => type === 'success').map(([t]) => t)).toEqual([
      '완료: 열기',
      '완료: 로딩 → extension signal',
      '완료: 본문 → {"text":"주문 목록"}',
    ]);
    expect(output()).toContain('Received web load completion signal from browser extension.\n');

    // (the permission probes ask System Events through osascript as well)
    const osascript = app.fakeCalls().filter((c) => c[0] === 'osascript' && c[2].includes('Google Chrome'));
    expect(osascript[0]).toEqual([
      'osascript',
      '-e',
      'tell application "Google Chrome"\nactivate\nif (count of windows) = 0 then make new window\ntell front window\n' +
        'make new tab with properties {URL:"https://shop.example/a?b=\\"c\\""}\nend tell\nend tell',
    ]);
    expect(osascript[1][2]).toContain('var s=\\"main\\";');
    expect(osascript).toHaveLength(2);
  });

  it('a second instance cannot bind the port, says so, and works on', async () => {
    const second = await launchApp({ env: { LARKSPUR_LOCAL_BRIDGE_PORT: String(port) } });
    try {
      const said = await until('the bind failure', () => {
        const all = second.driverLog.join('');
        return all.includes(bindFailed(port)) || LISTENING.test(all) ? all : undefined;
      }, 20_000);
      expect(said).not.toMatch(LISTENING);
      expect(said).toContain(bindFailed(port));
      expect(await second.invoke('load_workflows')).toEqual([]);
    } finally {
      await second.stop();
    }
  });
});
