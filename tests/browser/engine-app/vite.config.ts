// The whole app, built with test block modules in place of the real ones, so the engine can be
// driven through its own buttons before (and independently of) the block catalogue.
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');

function testBlocks(): Plugin {
  return {
    name: 'engine-test-blocks',
    enforce: 'pre',
    transform(code, id) {
      if (!id.endsWith('/src/blocks/registry.ts')) return null;
      const glob = "['./*/index.ts', './*/index.tsx']";
      if (!code.includes(glob)) throw new Error('registry glob not found: update tests/browser/engine-app/vite.config.ts');
      return code.replace(glob, "['/tests/browser/engine-app/blocks/*/index.ts']");
    },
  };
}

export default defineConfig({
  root,
  base: '/',
  plugins: [testBlocks(), react(), tailwindcss()],
  logLevel: 'error',
  build: { outDir: resolve(root, 'build/engine-app'), emptyOutDir: true, chunkSizeWarningLimit: 4000 },
});
