// Size of the script the window loads before the interface can start: the entry module of the UI build
// and every module it imports up front (the page preloads those, and the entry asks for the interface
// itself at once, after its first call), beside the goal; then what loads later, on first use. Reads the
// dist folder that make build left.
import { brotliCompressSync, constants } from 'node:zlib';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const DIST = join(ROOT, 'dist');
const GOAL_KB = 350;

if (!existsSync(join(DIST, 'index.html'))) {
  console.log('bundle: no dist/index.html (run make build)');
  process.exit(1);
}
const html = readFileSync(join(DIST, 'index.html'), 'utf8');
const entry = [...html.matchAll(/<script[^>]*type="module"[^>]*src="([^"]+)"/g)].map((m) => m[1]);
const preloaded = [...html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g)].map((m) => m[1]);

// Static imports of a chunk: `import ... from "./x.js"` and `import "./x.js"` at the top of the module.
const file = (url) => join(DIST, url.replace(/^\.?\//, ''));
const staticImports = (path) =>
  [...readFileSync(path, 'utf8').matchAll(/(?:^|[;\n}])\s*import\s*(?:[^'"();]*?\sfrom\s*)?["'](\.\/[^"']+\.js)["']/g)].map((m) =>
    join(DIST, 'assets', basename(m[1])),
  );
// The files an entry module's own dynamic imports load (the build lists them in the entry): the entry
// runs them as it starts.
const entryDynamicImports = (path) => {
  const list = /__vite__mapDeps=[^\n]*?m\.f=\[([^\]]*)\]/.exec(readFileSync(path, 'utf8'))?.[1] ?? '';
  return [...list.matchAll(/["'](assets\/[^"']+\.js)["']/g)].map((m) => join(DIST, m[1]));
};
const initial = new Set();
const visit = (path) => {
  if (initial.has(path) || !existsSync(path)) return;
  initial.add(path);
  for (const dep of staticImports(path)) visit(dep);
};
for (const u of [...entry, ...preloaded]) visit(file(u));
for (const u of entry) for (const dep of entryDynamicImports(file(u))) visit(dep);

const kb = (n) => (n / 1000).toFixed(1);
const brotli = (buf) => brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
let raw = 0;
let packed = 0;
for (const p of initial) {
  const b = readFileSync(p);
  raw += b.length;
  packed += brotli(b);
}
const later = readdirSync(join(DIST, 'assets'))
  .filter((f) => f.endsWith('.js'))
  .map((f) => join(DIST, 'assets', f))
  .filter((p) => !initial.has(p));
const laterRaw = later.reduce((s, p) => s + readFileSync(p).length, 0);
console.log(
  `bundle: initial script ${kb(raw)} kB (${kb(packed)} kB embedded) in ${initial.size} file(s), goal at most ${GOAL_KB} kB${raw / 1000 <= GOAL_KB ? '' : '   (over the goal)'}`,
);
console.log(`bundle: loaded on first use ${kb(laterRaw)} kB in ${later.length} file(s)`);
