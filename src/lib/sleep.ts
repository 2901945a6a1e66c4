// Waits longer than one browser timer can hold.

/** The longest wait one browser timer holds; a longer one would fire at once. */
export const MAX_TIMER_MS = 2 ** 31 - 1;

type Timer = (ms: number) => Promise<void>;
const oneTimer: Timer = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits in chunks a timer can hold. */
export async function sleep(ms: number, timer: Timer = oneTimer): Promise<void> {
  let left = Math.max(0, ms);
  do {
    const step = Math.min(left, MAX_TIMER_MS);
    await timer(step);
    left -= step;
  } while (left > 0);
}
