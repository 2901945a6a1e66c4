// Canvas speed: time to render a workflow of 500 blocks and 600 edges, and frames per second while
// panning it, in Debian's Chromium on the editor-only page. Goals: every render under 500 ms; while
// panning, 60 frames per second with the 95th-percentile frame under 20 ms.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const HOST = join(ROOT, 'build', 'editor-host');
const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 500);
const EDGES = Number(process.env.BENCH_EDGES ?? 600);
const COLS = 25;

execFileSync('npx', ['vite', 'build', '--config', 'tests/browser/editor-host/vite.config.ts'], { cwd: ROOT, stdio: 'pipe' });

function workflow() {
  const types = ['shell', 'delay', 'if', 'notification', 'applescript'];
  const blocks = [];
  for (let i = 0; i < BLOCKS; i++) {
    blocks.push({
      id: `b_${i}`,
      type: types[i % types.length],
      title: `Block ${i}`,
      value: '',
      position: { x: 80 + (i % COLS) * 220, y: 120 + Math.floor(i / COLS) * 140 },
      hasRun: i % 7 === 0,
      lastError: i % 31 === 0 ? 'failed' : null,
    });
  }
  const edges = [];
  // along each row, then down the columns until 600
  for (let i = 0; i < BLOCKS && edges.length < EDGES; i++) {
    if ((i + 1) % COLS !== 0) edges.push({ id: `e_${edges.length}`, source: `b_${i}`, target: `b_${i + 1}`, sourceHandle: blocks[i].type === 'if' ? 'true' : null, targetHandle: null });
  }
  for (let i = 0; i + COLS < BLOCKS && edges.length < EDGES; i += 3) {
    edges.push({ id: `e_${edges.length}`, source: `b_${i}`, target: `b_${i + COLS}`, sourceHandle: blocks[i].type === 'if' ? 'false' : null, targetHandle: null });
  }
  return { blocks, edges };
}

const MIME = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8' };
const server = createServer((req, res) => {
  let path = new URL(req.url ?? '/', 'http://x').pathname;
  if (path === '/') path = '/index.html';
  const file = normalize(join(HOST, path));
  if (!file.startsWith(HOST + sep) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const userDataDir = mkdtempSync(join(tmpdir(), 'larkspur-bench-'));
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  viewport: { width: 1380, height: 880 },
});
try {
  const graph = workflow();
  await context.addInitScript({ content: `window.__EDITOR_SEED__ = ${JSON.stringify(graph)};` });
  // The last change inside the canvas's viewport (nodes and edges placed, measured, shown), in wall time.
  await context.addInitScript({
    content: `new MutationObserver((records) => {
      if (records.some((r) => r.target.closest && r.target.closest('.react-flow__viewport'))) window.__lastCanvasChange = performance.timeOrigin + performance.now();
    }).observe(document, { subtree: true, childList: true, attributes: true });`,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const renders = [];
  for (let run = 0; run < 3; run++) {
    const t0 = Date.now();
    await page.goto(url);
    // rendered = the canvas shows nodes, none of them waiting to be measured, and nothing in it has changed
    // for half a second; the time is that of its last change. Edges that the view does not show, and the
    // nodes under them, may be left out of the page.
    await page.waitForFunction(
      () => {
        const nodes = [...document.querySelectorAll('.react-flow__node')];
        return nodes.length > 0 && nodes.every((e) => e.style.visibility !== 'hidden') && window.__lastCanvasChange && Date.now() - window.__lastCanvasChange > 500;
      },
      null,
      { timeout: 60_000, polling: 100 },
    );
    renders.push(Math.round((await page.evaluate(() => window.__lastCanvasChange)) - t0));
    const shown = await page.evaluate(() => [document.querySelectorAll('.react-flow__node').length, document.querySelectorAll('.react-flow__edge').length]);
    if (run === 0) console.log(`canvas: the view shows ${shown[0]} of ${BLOCKS} blocks and ${shown[1]} of ${EDGES} edges after fitting`);
  }

  // pan by wheel (the canvas pans on scroll) once per frame for three seconds and count the frames
  const pan = await page.evaluate(
    () =>
      new Promise((done) => {
        const pane = document.querySelector('.react-flow__pane') ?? document.querySelector('.react-flow');
        const r = pane.getBoundingClientRect();
        const times = [];
        const start = performance.now();
        let dir = 1;
        const step = (now) => {
          times.push(now);
          if (times.length % 60 === 0) dir = -dir;
          pane.dispatchEvent(new WheelEvent('wheel', { deltaX: 14 * dir, deltaY: 9 * dir, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2, bubbles: true, cancelable: true }));
          if (now - start < 3000) requestAnimationFrame(step);
          else {
            const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
            const transform = document.querySelector('.react-flow__viewport')?.style.transform ?? '';
            done({ frames: times.length - 1, ms: times[times.length - 1] - times[0], p95: gaps[Math.floor(gaps.length * 0.95)] ?? 0, transform });
          }
        };
        requestAnimationFrame(step);
      }),
  );
  const fps = (pan.frames * 1000) / pan.ms;
  const sorted = [...renders].sort((a, b) => a - b);
  console.log(`canvas: render ${BLOCKS} blocks / ${EDGES} edges: ${sorted[1]} ms median of 3 (${renders.join(', ')} ms), slowest ${sorted[2]} ms (goal under 500 ms every run)`);
  console.log(`canvas: pan ${BLOCKS} blocks: ${fps.toFixed(1)} fps (goal 60), p95 frame ${pan.p95.toFixed(1)} ms (goal under 20 ms), viewport ${pan.transform}`);
} finally {
  await context.close().catch(() => {});
  rmSync(userDataDir, { recursive: true, force: true });
  server.close();
}
