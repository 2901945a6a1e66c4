import { readdirSync, readFileSync } from 'node:fs';
import { posix } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// The interface's folders, lowest first ('.' is App and main): each builds on the ones before it and never
// on one after it, so no two folders reach into each other. The folders above the blocks that draw them
// reach a block type only through the registry.
const LAYERS = ['lib', 'i18n', 'fields', 'blocks', 'hooks', 'components', '.'];
const THROUGH_REGISTRY = new Set(['components', '.']);
const REGISTRY = 'blocks/registry';

const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)['"](\.{1,2}\/[^'"]*)['"]/gm;

function layerOf(path: string): string {
  return path.includes('/') ? path.slice(0, path.indexOf('/')) : '.';
}

/** Every import that points the wrong way, as "file: target"; files are keyed by their path below src/. */
function layerViolations(files: Record<string, string>): string[] {
  const wrong: string[] = [];
  for (const [file, text] of Object.entries(files)) {
    const own = layerOf(file);
    const rank = LAYERS.indexOf(own);
    if (rank < 0) {
      wrong.push(`${file}: a folder outside the order`);
      continue;
    }
    for (const m of text.matchAll(IMPORT)) {
      const target = posix.normalize(posix.join(posix.dirname(file), m[1]));
      if (target.startsWith('../')) continue;
      // '../i18n' is the folder's index
      const layer = LAYERS.includes(target) ? target : layerOf(target);
      const to = LAYERS.indexOf(layer);
      const upward = to < 0 || to > rank;
      const pastRegistry = layer === 'blocks' && THROUGH_REGISTRY.has(own) && target.replace(/\.tsx?$/, '') !== REGISTRY;
      if (upward || pastRegistry) wrong.push(`${file}: ${m[1]}`);
    }
  }
  return wrong;
}

function sourceTree(): Record<string, string> {
  const root = fileURLToPath(new URL('.', import.meta.url));
  const files: Record<string, string> = {};
  for (const f of readdirSync(root, { recursive: true, encoding: 'utf8' })) {
    const path = f.split('\\').join('/');
    if (/\.tsx?$/.test(path)) files[path] = readFileSync(root + path, 'utf8');
  }
  return files;
}

describe('folder layers', () => {
  it('the source tree keeps the order', () => {
    const tree = sourceTree();
    // the walk reached every folder, so the check below is not vacuous
    expect(new Set(Object.keys(tree).map(layerOf))).toEqual(new Set(LAYERS));
    expect(layerViolations(tree)).toEqual([]);
  });

  it.each([
    ['a static import upward', { 'lib/a.ts': "import { x } from '../hooks/useX';" }, ['lib/a.ts: ../hooks/useX']],
    ['a type import upward', { 'fields/a.tsx': "import type { BlockModule } from '../blocks/types';" }, ['fields/a.tsx: ../blocks/types']],
    ['a lazy import upward', { 'blocks/x/index.tsx': "const M = onFirstOpen(() => import('../../components/M'));" }, ['blocks/x/index.tsx: ../../components/M']],
    ["a folder's index upward", { 'lib/a.ts': "import { useT } from '../i18n';" }, ['lib/a.ts: ../i18n']],
    ['a re-export upward', { 'i18n/a.ts': "export { y } from '../fields/ui';" }, ['i18n/a.ts: ../fields/ui']],
    ['downward, sideways and within a folder', {
      'hooks/a.ts': "import { a } from '../lib/a';\nimport { b } from './b';\nimport { c } from '../blocks/if/model';",
      'blocks/if/index.tsx': "import { f } from '../../fields/ExprField';\nimport { g } from '../factory';",
      'App.tsx': "import './index.css';\nimport { h } from './hooks/useLogs';",
    }, []],
    ['a component past the registry', {
      'components/N.tsx': "import { getBlock } from '../blocks/registry';\nimport type { BlockIcon } from '../blocks/types';",
    }, ['components/N.tsx: ../blocks/types']],
    ['a folder outside the order', { 'widgets/W.tsx': '' }, ['widgets/W.tsx: a folder outside the order']],
  ])('%s', (_name, files, wrong) => {
    expect(layerViolations(files)).toEqual(wrong);
  });
});
