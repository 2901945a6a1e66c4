import { defineConfig } from 'vitest/config';

// Pure logic tests next to the code they test.
export default defineConfig({
  test: { include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node', testTimeout: 30_000 },
});
