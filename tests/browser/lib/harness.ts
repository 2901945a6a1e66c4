/**
 * Browser-test harness: the built page (dist/) in Debian's Chromium, served the way the desktop shell
 * serves it, with a fake `window.__LARKSPUR__` standing in for the native core.
 *
 * Build first (`npm run build` or `make build`); the server refuses to start without dist/index.html.
 *
 * Quick use (one page, everything wired):
 *
 *   import { openApp } from './lib/harness';
 *   const app = await openApp({
 *     commands: {                                    // the fake native core's answers, by command name
 *       get_permissions_status: { accessibility: true, screen_recording: true, automation: true },
 *       load_workflows: [],
 *       run_shell_command: { $error: 'sh: 1: nope: not found' },   // rejects with that plain string
 *       get_app_icon: async (args) => (args.path === '/x' ? 'data:image/png;base64,AA==' : null),
 *     },
 *     storage: { 'larkspur.locale.v1': 'en' },       // localStorage before the first page script runs
 *   });
 *   await app.page.getByText('Run').click();
 *   app.bridge.callsOf('run_shell_command');         // [{ cmd, args, at }], recorded in order
 *   await app.bridge.emit(app.page, 'hotkey-fired', { workflowId: 'w1', name: 'A' });  // -> handlers called
 *   await app.bridge.listenerCount(app.page, 'hotkey-fired');                           // -> 1
 *   await app.bridge.runCallback(app.page, call.args.onEvent, { event: 'Finished' });   // a channel message
 *   await app.screenshot('my-test');                 // build/screenshots/my-test.png
 *   await app.close();
 *   // and once per file: afterAll(closeSharedBrowser)
 *
 * `openApp({ native: false })` opens the page in browser mode (no shell object at all).
 * `openApp({ routes: { '/api/x': (req) => ({ status: 200, body: '{}' }) } })` answers those paths from the
 * test (any method; `req` holds method, headers and body) before the files; `app.stopServer()` closes the
 * page's server and every open connection, so later requests find nothing listening.
 * A command without an entry rejects with "unknown command: <name>"; an entry may be a value, a
 * `{ $error: text }`, or a (possibly async) function of (args, call) whose throw rejects with its text.
 * `bridge.set(cmd, answer)` changes an answer while the page runs. Like the real shell, clicks on
 * `target="_blank"` links to http(s), mailto or tel call "plugin:shell|open" {path} and do not navigate.
 *
 * Pages share one Chromium per test file (`sharedBrowser`), each in its own context with its own storage.
 * Lower-level pieces: `startStaticServer`, `launchChromium` (a persistent profile of its own),
 * `installFakeBridge`, `APP_CSP`, `servedCsp`.
 */
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export const REPO_ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
export const DIST_DIR = join(REPO_ROOT, 'dist');
export const SCREENSHOT_DIR = join(REPO_ROOT, 'build', 'screenshots');

/** Saves the page as build/screenshots/<name>.png and returns the file. */
export async function saveScreenshot(page: Page, name: string): Promise<string> {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const file = join(SCREENSHOT_DIR, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

/** The application's content security policy, as the desktop shell serves it with every page (the native
 *  tests hold the core to the same file). */
export const APP_CSP = readFileSync(join(REPO_ROOT, 'native/tests/data/app_csp.txt'), 'utf8').trim();

/** APP_CSP with hash sources of injected scripts added to script-src, as the shell does. Once a hash
 *  source is present, 'unsafe-inline' no longer lets inline scripts run, so tests see what the app sees. */
export function servedCsp(injectedScripts: string[] = []): string {
  if (injectedScripts.length === 0) return APP_CSP;
  const hashes = injectedScripts
    .map((s) => `'sha256-${createHash('sha256').update(s, 'utf8').digest('base64')}'`)
    .join(' ');
  return APP_CSP.replace(/script-src ([^;]*);/, (_m, v: string) => `script-src ${v} ${hashes};`);
}

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.md': 'text/markdown; charset=utf-8',
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

export interface RouteRequest {
  method: string;
  url: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}
export interface RouteReply {
  status: number;
  headers?: Record<string, string>;
  body?: string;
}
export type Route = (req: RouteRequest) => RouteReply | Promise<RouteReply>;

/** Serves `root` (default dist/) on 127.0.0.1 with the given CSP header on every answer; `routes`
 *  answer their paths from the test. */
export async function startStaticServer(opts: { root?: string; csp?: string; routes?: Record<string, Route> } = {}): Promise<StaticServer> {
  const root = resolve(opts.root ?? DIST_DIR);
  if (!existsSync(join(root, 'index.html'))) {
    throw new Error(`${root}/index.html is missing: run "npm run build" first`);
  }
  const csp = opts.csp ?? APP_CSP;
  const server: Server = createServer((req, res) => {
    const route = opts.routes?.[new URL(req.url ?? '/', 'http://x').pathname];
    if (route) {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        const request = { method: req.method ?? '', url: req.url ?? '', headers: req.headers, body: Buffer.concat(chunks).toString('utf8') };
        Promise.resolve()
          .then(() => route(request))
          .then(
            (r) => {
              res.writeHead(r.status, { 'Content-Security-Policy': csp, ...(r.headers ?? {}) });
              res.end(r.body ?? '');
            },
            (err) => {
              res.writeHead(500, { 'Content-Type': 'text/plain' });
              res.end(String(err));
            },
          );
      });
      return;
    }
    let path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    if (path === '/' || path === '') path = '/index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain', 'Content-Security-Policy': csp });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': MIME[extname(file)] ?? 'application/octet-stream',
      'Content-Security-Policy': csp,
      'Cache-Control': 'no-store',
    });
    res.end(readFileSync(file));
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const addr = server.address();
  if (!addr || typeof addr === 'string') throw new Error('server has no port');
  return {
    url: `http://127.0.0.1:${addr.port}/`,
    close: () =>
      new Promise<void>((ok) => {
        server.close(() => ok());
        server.closeAllConnections();
      }),
  };
}

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export interface Chromium {
  context: BrowserContext;
  close(): Promise<void>;
}

/** Debian's Chromium with a fresh user-data-dir, removed again on close. */
export async function launchChromium(opts: { viewport?: { width: number; height: number } } = {}): Promise<Chromium> {
  const userDataDir = mkdtempSync(join(tmpdir(), 'larkspur-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: opts.viewport ?? { width: 1380, height: 880 },
    deviceScaleFactor: 1,
    locale: 'ko-KR',
  });
  return {
    context,
    close: async () => {
      await context.close().catch(() => {});
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

let shared: Promise<Browser> | null = null;

/** One Chromium per test file (Playwright gives it a fresh temporary profile); each openApp gets its
 *  own context, so storage never leaks between tests. Close it in afterAll with closeSharedBrowser. */
export function sharedBrowser(): Promise<Browser> {
  shared ??= chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  return shared;
}

export async function closeSharedBrowser(): Promise<void> {
  const b = shared;
  shared = null;
  if (b) await (await b).close().catch(() => {});
}

// ---------------------------------------------------------------------------------------------
// Fake native core

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
  at: number;
}
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnswerFn = (args: any, call: Call) => unknown;
export type Answer = AnswerFn | string | number | boolean | null | readonly unknown[] | { [k: string]: unknown };
export type CommandTable = Record<string, Answer>;

export interface FakeBridge {
  /** Every command the page called, in order (live array). */
  calls: Call[];
  callsOf(cmd: string): Call[];
  clearCalls(): void;
  set(cmd: string, answer: Answer): void;
  /** Waits until `cmd` has been called at least `count` times (default 1); answers those calls. */
  waitForCall(cmd: string, opts?: { count?: number; timeout?: number }): Promise<Call[]>;
  /** Sends a native event to the page's listeners; answers how many handlers ran. */
  emit(page: Page, name: string, payload?: unknown): Promise<number>;
  /** Registered listeners for one event, or for all events. */
  listenerCount(page: Page, name?: string): Promise<number>;
  /** Sends one message on a channel the page made with core.transformCallback (the id it passed to a
   *  command); answers whether the page still had that callback. */
  runCallback(page: Page, id: unknown, payload?: unknown): Promise<boolean>;
  /** The page-side script (its text is also hashed into the served CSP by openApp). */
  script: string;
}

function fakeBridgePageScript(): string {
  // Runs in the page before any of its scripts; answers come from the Node side binding.
  return `(() => {
  if (window.__LARKSPUR__) return;
  const listeners = new Map();
  const callbacks = new Map();
  let nextId = 1;
  const invoke = (cmd, args) =>
    window.__larkspurFakeInvoke(String(cmd), args == null ? {} : args).then((r) => {
      if (r && r.ok) return r.value;
      throw r ? r.error : 'fake bridge: no answer';
    });
  const unlisten = (name, id) => { const m = listeners.get(name); if (m) m.delete(id); };
  window.__LARKSPUR__ = {
    core: {
      invoke,
      transformCallback: (fn) => { const id = nextId++; callbacks.set(id, fn); return id; },
    },
    event: {
      listen: (name, handler) => {
        const id = nextId++;
        if (!listeners.has(name)) listeners.set(name, new Map());
        listeners.get(name).set(id, handler);
        return Promise.resolve(() => unlisten(name, id));
      },
      unlisten: (name, id) => { unlisten(name, id); return Promise.resolve(); },
    },
  };
  window.__larkspurFake = {
    emit(name, payload) {
      const m = listeners.get(name);
      if (!m) return 0;
      let n = 0;
      for (const [id, h] of [...m]) { n++; try { h({ event: name, id, payload }); } catch (e) { console.error(e); } }
      return n;
    },
    runCallback(id, payload) {
      const fn = callbacks.get(id);
      if (!fn) return false;
      try { fn(payload); } catch (e) { console.error(e); }
      return true;
    },
    listenerCount(name) {
      if (name != null) return listeners.has(name) ? listeners.get(name).size : 0;
      let n = 0; for (const m of listeners.values()) n += m.size; return n;
    },
  };
  document.addEventListener('click', (e) => {
    const a = e.target && e.target.closest ? e.target.closest('a[target="_blank"]') : null;
    if (!a) return;
    const href = a.getAttribute('href') || '';
    e.preventDefault();
    if (/^(https?:|mailto:|tel:)/i.test(href)) invoke('plugin:shell|open', { path: href }).catch(() => {});
  }, true);
})();`;
}

/** Installs the fake shell into every page of the context. */
export async function installFakeBridge(context: BrowserContext, commands: CommandTable = {}): Promise<FakeBridge> {
  const table: CommandTable = { ...commands };
  const calls: Call[] = [];
  const waiters: Array<() => void> = [];
  const script = fakeBridgePageScript();

  await context.exposeBinding('__larkspurFakeInvoke', async (_source, cmd: string, sent: Record<string, unknown>) => {
    // The page sends its workflow list as JSON text; calls record the list itself, as the core reads it.
    const args = typeof sent?.workflowsJson === 'string' ? { workflows: JSON.parse(sent.workflowsJson) as unknown } : sent;
    const call: Call = { cmd, args, at: Date.now() };
    calls.push(call);
    waiters.splice(0).forEach((w) => w());
    if (!(cmd in table)) return { ok: false, error: `unknown command: ${cmd}` };
    const answer = table[cmd];
    try {
      const value = typeof answer === 'function' ? await (answer as (a: unknown, c: Call) => unknown)(args, call) : answer;
      if (value && typeof value === 'object' && '$error' in (value as object)) {
        return { ok: false, error: String((value as { $error: unknown }).$error) };
      }
      return { ok: true, value: value === undefined ? null : value };
    } catch (err) {
      return { ok: false, error: err instanceof Error ? err.message : String(err) };
    }
  });
  await context.addInitScript({ content: script });

  const callsOf = (cmd: string) => calls.filter((c) => c.cmd === cmd);
  return {
    calls,
    script,
    callsOf,
    clearCalls: () => void calls.splice(0),
    set: (cmd, answer) => void (table[cmd] = answer),
    waitForCall: async (cmd, opts = {}) => {
      const count = opts.count ?? 1;
      const deadline = Date.now() + (opts.timeout ?? 10_000);
      while (callsOf(cmd).length < count) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`timed out waiting for ${count} call(s) of ${cmd}; got ${callsOf(cmd).length}`);
        await new Promise<void>((ok) => {
          const t = setTimeout(ok, Math.min(left, 200));
          waiters.push(() => {
            clearTimeout(t);
            ok();
          });
        });
      }
      return callsOf(cmd);
    },
    emit: (page, name, payload = null) =>
      page.evaluate(([n, p]) => (window as any).__larkspurFake.emit(n, p), [name, payload] as const),
    listenerCount: (page, name) =>
      page.evaluate((n) => (window as any).__larkspurFake.listenerCount(n ?? null), name ?? null),
    runCallback: (page, id, payload = null) =>
      page.evaluate(([i, p]) => (window as any).__larkspurFake.runCallback(i, p), [id, payload] as const),
  };
}

// ---------------------------------------------------------------------------------------------
// Everything at once

export interface OpenAppOptions {
  /** false: browser mode, no shell object. Default true. */
  native?: boolean;
  commands?: CommandTable;
  /** localStorage entries written once, before the first page script runs. */
  storage?: Record<string, string>;
  viewport?: { width: number; height: number };
  /** Page path under the server, default "/". */
  path?: string;
  /** Waits for this selector after loading (default "#root > *"). */
  waitFor?: string;
  /** Paths the page's own server answers from the test, before its files. */
  routes?: Record<string, Route>;
  /** Installs the page clock before loading: time runs as usual until the test moves it (page.clock). */
  clock?: boolean;
}

export interface OpenApp {
  page: Page;
  context: BrowserContext;
  bridge: FakeBridge;
  url: string;
  /** Console messages and page errors seen so far. */
  console: string[];
  pageErrors: string[];
  screenshot(name: string): Promise<string>;
  /** Closes the page's server (and its open connections) while the page stays. */
  stopServer(): Promise<void>;
  close(): Promise<void>;
}

/** The usual answers of a quiet native core: everything granted, nothing stored. Spread and override. */
export const QUIET_CORE: CommandTable = {
  get_permissions_status: { accessibility: true, screen_recording: true, automation: true },
  get_app_identity: { executable: '/opt/larkspur/larkspur-automation', bundle_id: 'com.larkspur.automation', process_name: 'larkspur-automation' },
  list_installed_apps: [],
  load_workflows: [],
  save_workflows: null,
  list_recording_sessions: [],
  get_recording_status: { active: false },
  'plugin:path|resolve_directory': '/home/tester/Desktop',
};

/** Calls the page makes by itself in the background (the update check 4 s after start), never part of a run. */
const BACKGROUND_CALLS = new Set(['plugin:updater|check']);

/** The calls a run made: neither the quiet core's nor the page's own background calls. */
export function runCalls(calls: Call[]): Call[] {
  return calls.filter((c) => !(c.cmd in QUIET_CORE) && !BACKGROUND_CALLS.has(c.cmd));
}

export async function openApp(opts: OpenAppOptions = {}): Promise<OpenApp> {
  const native = opts.native ?? true;
  const context = await (await sharedBrowser()).newContext({
    viewport: opts.viewport ?? { width: 1380, height: 880 },
    deviceScaleFactor: 1,
    locale: 'ko-KR',
  });
  let bridge: FakeBridge;
  if (native) {
    bridge = await installFakeBridge(context, opts.commands ?? QUIET_CORE);
  } else {
    // Browser mode: a bridge object that records nothing, so tests can use one shape.
    bridge = {
      calls: [],
      script: '',
      callsOf: () => [],
      clearCalls: () => {},
      set: () => {},
      waitForCall: async () => {
        throw new Error('browser mode has no bridge');
      },
      emit: async () => 0,
      listenerCount: async () => 0,
      runCallback: async () => false,
    };
  }
  if (opts.storage) {
    const entries = JSON.stringify(opts.storage);
    await context.addInitScript({
      content: `(() => { if (sessionStorage.getItem('__seeded')) return; sessionStorage.setItem('__seeded', '1');
        const e = ${entries}; for (const k of Object.keys(e)) localStorage.setItem(k, e[k]); })();`,
    });
  }
  const server = await startStaticServer({ csp: servedCsp(native ? [bridge.script] : []), routes: opts.routes });
  let serverOpen = true;
  const stopServer = async () => {
    if (!serverOpen) return;
    serverOpen = false;
    await server.close();
  };
  const page = context.pages()[0] ?? (await context.newPage());
  const consoleLines: string[] = [];
  const pageErrors: string[] = [];
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  const url = new URL(opts.path ?? '/', server.url).toString();
  if (opts.clock) await context.clock.install();
  await page.goto(url);
  await page.waitForSelector(opts.waitFor ?? '#root > *', { timeout: 15_000 });
  return {
    page,
    context,
    bridge,
    url,
    console: consoleLines,
    pageErrors,
    screenshot: (name) => saveScreenshot(page, name),
    stopServer,
    close: async () => {
      await context.close().catch(() => {});
      await stopServer();
    },
  };
}
