import { defineConfig } from 'vitest/config';

// Page tests: the built UI in Debian's Chromium, driven by playwright-core.
export default defineConfig({
  test: {
    include: ['tests/browser/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
