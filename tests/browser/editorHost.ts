// Opens the editor-only page (tests/browser/editor-host) in Chromium with a seeded workflow.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { installFakeBridge, QUIET_CORE, sharedBrowser, REPO_ROOT, saveScreenshot, servedCsp, startStaticServer, type FakeBridge } from './lib/harness';

export const HOST_DIR = join(REPO_ROOT, 'build', 'editor-host');

let built = false;
/** Builds the page once per test process (about two seconds). */
export function buildEditorHost(): void {
  if (built) return;
  execFileSync('npx', ['vite', 'build', '--config', 'tests/browser/editor-host/vite.config.ts'], { cwd: REPO_ROOT, stdio: 'pipe' });
  built = true;
}

export interface Block {
  id: string;
  type: string;
  title: string;
  value: string;
  position: { x: number; y: number };
  hasRun?: boolean;
  lastError?: string | null;
  lastOutput?: string | null;
}
export interface EdgeRec {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}
export interface Graph {
  blocks: Block[];
  edges: EdgeRec[];
}

export interface EditorPage {
  page: Page;
  bridge: FakeBridge;
  /** Every graph the canvas handed to its owner, in order. */
  changes(): Promise<Graph[]>;
  graph(): Promise<Graph>;
  setRun(r: { activeRunningId?: string | null; testingBlockId?: string | null; isRunning?: boolean }): Promise<void>;
  setGraph(g: Graph): Promise<void>;
  tests(): Promise<string[]>;
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

export async function openEditor(
  seed: Graph,
  opts: { viewport?: { width: number; height: number }; hash?: string; waitFor?: string } = {},
): Promise<EditorPage> {
  buildEditorHost();
  const context = await (await sharedBrowser()).newContext({ viewport: opts.viewport ?? { width: 1380, height: 880 }, deviceScaleFactor: 1, locale: 'ko-KR' });
  const bridge = await installFakeBridge(context, QUIET_CORE);
  const seedScript = `window.__EDITOR_SEED__ = ${JSON.stringify(seed)};`;
  await context.addInitScript({ content: seedScript });
  const server = await startStaticServer({ root: HOST_DIR, csp: servedCsp([bridge.script, seedScript]) });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url.replace(/\/$/, '') });
  const page = context.pages()[0] ?? (await context.newPage());
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url + (opts.hash ?? ''));
  await page.waitForSelector(opts.waitFor ?? (seed.blocks.length ? '.react-flow__node' : '#root > *'), { timeout: 15_000 });
  const ev = <T>(fn: string) => page.evaluate(`(${fn})(window.__editor)`) as Promise<T>;
  return {
    page,
    bridge,
    changes: () => ev<Graph[]>('(e) => e.changes'),
    graph: () => ev<Graph>('(e) => e.graph()'),
    tests: () => ev<string[]>('(e) => e.tests'),
    setRun: (r) => page.evaluate((r) => (window as any).__editor.setRun(r), r),
    setGraph: (g) => page.evaluate((g) => (window as any).__editor.setGraph(g), g),
    screenshot: (name) => saveScreenshot(page, name),
    close: async () => {
      await context.close().catch(() => {});
      await server.close();
      if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    },
  };
}

export function block(id: string, type: string, title: string, x: number, y: number, extra: Partial<Block> = {}): Block {
  return { id, type, title, value: '', position: { x, y }, ...extra };
}
