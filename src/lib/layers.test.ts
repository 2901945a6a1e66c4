import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

// lib/ sits below the block modules and the hooks: they build on it, never the other way round.
describe('lib/', () => {
  it('imports neither blocks/ nor hooks/', () => {
    const dir = new URL('.', import.meta.url);
    const wrong = readdirSync(dir)
      .filter((f) => /\.tsx?$/.test(f))
      .flatMap((f) =>
        [...readFileSync(new URL(f, dir), 'utf8').matchAll(/(?:from\s+|import\s*\(\s*)['"](\.\.\/(?:blocks|hooks)\b[^'"]*)['"]/g)].map((m) => `${f}: ${m[1]}`),
      );
    expect(wrong).toEqual([]);
  });
});
