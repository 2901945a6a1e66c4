// The whole app built with small test block modules whose fields are expression fields, so the
// editor's block dialog, Test and chips can be driven through the page before the block catalogue.
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');

function testBlocks(): Plugin {
  return {
    name: 'editor-test-blocks',
    enforce: 'pre',
    transform(code, id) {
      if (!id.endsWith('/src/blocks/registry.ts')) return null;
      const glob = "['./*/index.ts', './*/index.tsx']";
      if (!code.includes(glob)) throw new Error('registry glob not found: update tests/browser/editor-app/vite.config.ts');
      return code.replace(glob, "['/tests/browser/editor-app/blocks/*/index.tsx']");
    },
  };
}

export default defineConfig({
  root,
  base: '/',
  plugins: [testBlocks(), react(), tailwindcss()],
  logLevel: 'error',
  build: { outDir: resolve(root, 'build/editor-app'), emptyOutDir: true, chunkSizeWarningLimit: 4000 },
});
