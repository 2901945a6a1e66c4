import { afterEach, describe, expect, it, vi } from 'vitest';
import { MAX_TIMER_MS, sleep } from './sleep';

describe('sleep', () => {
  afterEach(() => vi.useRealTimers());

  it('a wait longer than one timer can hold goes in chunks', async () => {
    const steps: number[] = [];
    await sleep(3_000_000 * 1000, async (ms) => void steps.push(ms));
    expect(steps).toEqual([MAX_TIMER_MS, 3_000_000_000 - MAX_TIMER_MS]);
    steps.length = 0;
    await sleep(0, async (ms) => void steps.push(ms));
    expect(steps).toEqual([0]);
  });

  it('waits past the timer limit on real timers', async () => {
    vi.useFakeTimers();
    let done = false;
    void sleep(2 ** 31 + 10).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(2 ** 31 - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(20);
    expect(done).toBe(true);
  });
});
