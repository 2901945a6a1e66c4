import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

// The workflow list against a fake native core: a long list draws only the rows in view, and scrolling,
// choosing and deleting work all along it.

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const COUNT = 2000;
const list = Array.from({ length: COUNT }, (_, i) => ({
  id: `wf_${i}`,
  name: `Workflow ${i}`,
  blocks: [],
  edges: [],
  schedule: { enabled: i % 2 === 1, cron: '0 9 * * *' },
  updatedAt: 1_718_000_000_000 + i,
}));

const drawn = () =>
  app!.page.$$eval('[data-testid="workflow-row"]', (rows) => rows.map((r) => r.querySelector('.truncate')?.textContent ?? ''));
const scrollList = (to: 'bottom' | number) =>
  app!.page.$eval('[data-testid="workflow-list"]', (el, y) => el.scrollTo(0, y === 'bottom' ? el.scrollHeight : y), to);

describe('a long workflow list', () => {
  it('draws the rows in view, as far down as it is scrolled, and keeps the height of the whole list', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: list }, waitFor: '[data-testid="workflow-row"]' });
    const first = await drawn();
    expect(first[0]).toBe('Workflow 0');
    expect(first.length).toBeLessThan(60);
    const rowHeight = await app.page.$eval('[data-row-index="1"]', (el) => el.getBoundingClientRect().height);
    const inner = await app.page.$eval('[data-testid="workflow-list"]', (el) => el.scrollHeight);
    expect(Math.abs(inner - COUNT * rowHeight)).toBeLessThan(rowHeight);

    await scrollList('bottom');
    await app.page.getByText(`Workflow ${COUNT - 1}`, { exact: true }).waitFor();
    await scrollList(1000 * rowHeight);
    await app.page.getByText('Workflow 1000', { exact: true }).waitFor();
    const row = app.page.locator('[data-row-index="1000"]');
    expect(await row.boundingBox()).toMatchObject({ y: expect.any(Number) });
    // the row at that offset is the one at the top of the view
    const top = await app.page.$eval('[data-testid="workflow-list"]', (el) => el.getBoundingClientRect().top);
    expect(Math.abs((await row.boundingBox())!.y - top)).toBeLessThan(rowHeight);

    await row.getByTestId('workflow-row').click();
    expect(await app.page.getByTestId('workflow-name').inputValue()).toBe('Workflow 1000');
    expect(await row.getByTestId('workflow-row').getAttribute('aria-current')).toBe('true');
    expect(app.pageErrors).toEqual([]);
  });

  it('deletes a row far down the list after its confirmation, and switches its schedule', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: list }, waitFor: '[data-testid="workflow-row"]' });
    const rowHeight = await app.page.$eval('[data-row-index="1"]', (el) => el.getBoundingClientRect().height);
    await scrollList(1500 * rowHeight);
    const row = app.page.locator('[data-row-index="1500"]');
    await row.waitFor();
    expect(await row.innerText()).toContain('Workflow 1500');

    await row.getByRole('switch').click();
    const [toggled] = (await app.bridge.waitForCall('save_workflows')).slice(-1);
    const saved = toggled.args.workflows as { id: string; schedule: { enabled: boolean } }[];
    expect(saved).toHaveLength(COUNT);
    expect(saved[1500].schedule.enabled).toBe(true);

    await row.getByTitle('삭제').click();
    await app.page.getByTestId('delete-confirm').waitFor();
    // the open confirmation makes its row taller; the rows below move down with it
    const below = await app.page.$eval('[data-row-index="1501"]', (el) => el.getBoundingClientRect().top);
    const at = (await row.boundingBox())!;
    expect(below).toBeCloseTo(at.y + at.height, 0);
    await app.page.getByTestId('delete-confirm').getByRole('button', { name: '삭제' }).click();
    const calls = await app.bridge.waitForCall('save_workflows', { count: 2 });
    const left = calls.at(-1)!.args.workflows as { id: string }[];
    expect(left).toHaveLength(COUNT - 1);
    expect(left.some((w) => w.id === 'wf_1500')).toBe(false);
    await app.page.getByText('Workflow 1501', { exact: true }).waitFor();
    expect(await drawn()).not.toContain('Workflow 1500');
    expect(app.pageErrors).toEqual([]);
  });

  it('a row shows its delete button while it or a button in it has the keyboard focus, not only on hover', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: list.slice(0, 3) }, waitFor: '[data-testid="workflow-row"]' });
    const row = app.page.locator('[data-row-index="1"]');
    const del = row.getByTitle('삭제');
    const opacity = () => del.evaluate((e) => getComputedStyle(e).opacity);
    await app.page.mouse.move(900, 500);
    expect(await opacity()).toBe('0');
    await row.getByTestId('workflow-row').focus();
    await expect.poll(opacity).toBe('1');
    await row.getByRole('switch').focus();
    await expect.poll(opacity).toBe('1');
    await del.focus();
    await app.page.keyboard.press('Enter');
    await app.page.getByTestId('delete-confirm').waitFor();
    await app.page.getByTestId('workflow-name').focus();
    await expect.poll(opacity).toBe('0');
  });
});
