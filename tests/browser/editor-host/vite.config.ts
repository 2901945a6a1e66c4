import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// A page with only the graph editor, fed and observed by the editor's browser tests and the canvas benchmark.
const here = fileURLToPath(new URL('.', import.meta.url));
export default defineConfig({
  root: here,
  base: './',
  logLevel: 'warn',
  plugins: [react(), tailwindcss()],
  build: { outDir: fileURLToPath(new URL('../../../build/editor-host', import.meta.url)), emptyOutDir: true, chunkSizeWarningLimit: 4000 },
});
