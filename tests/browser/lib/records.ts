// What a browser test reads back from the window: the log's lines and the blocks the interface saved.
import type { Page } from 'playwright-core';
import type { OpenApp } from './harness';

/** Each log line as [text, type]. */
export const logLines = (page: Page) =>
  page.$$eval('[data-testid="log-entries"] [data-log-type]', (els) =>
    els.map((e) => [e.querySelector('span:last-child')?.textContent ?? '', e.getAttribute('data-log-type') ?? '']),
  );

/** The stored value of block `id` in the first workflow of the last save. */
export const storedValue = (a: OpenApp, id: string) => {
  const last = a.bridge.callsOf('save_workflows').at(-1);
  const list = (last?.args.workflows ?? []) as { blocks: { id: string; value: string }[] }[];
  return list[0]?.blocks.find((b) => b.id === id)?.value;
};

/** Waits until a log line reads `text`. */
export const waitForLog = (page: Page, text: string, timeout = 10_000) =>
  page.waitForFunction(
    (t) => [...document.querySelectorAll('[data-testid="log-entries"] [data-log-type] span:last-child')].some((s) => s.textContent === t),
    text,
    { timeout },
  );

/** The texts of the success lines of the log. */
export const successLines = async (page: Page) =>
  (await logLines(page)).filter(([, type]) => type === 'success').map(([text]) => text);
