import { defineConfig } from 'vitest/config';

// Whole-app tests: the real binary under Xvfb, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
