import { afterAll, afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { closeSharedBrowser, openApp, QUIET_CORE, type CommandTable, type OpenApp } from './lib/harness';

// The graph editor inside the whole page with the real blocks: edits reach save_workflows and come back
// after a reload; the block dialog tests and takes chips.

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

interface Saved {
  id: string;
  blocks: { id: string; type: string; title: string; value: string; position: { x: number; y: number }; lastError?: string | null; hasRun?: boolean }[];
  edges: { id: string; source: string; target: string; sourceHandle?: string | null; targetHandle?: string | null }[];
}

const blk = (id: string, type: string, title: string, x: number, y: number, value = '') => ({ id, type, title, value, position: { x, y } });

function workflow(blocks: Saved['blocks'], edges: Saved['edges']): Saved[] {
  return [{ id: 'wf_1', name: 'Editor', blocks, edges, schedule: { enabled: false, cron: '0 9 * * *' }, hotkey: null, updatedAt: 1 } as Saved];
}
function seeded(): Saved[] {
  return workflow(
    [blk('a', 'shell', 'A', 80, 120), blk('b', 'if', 'B', 320, 120), blk('c', 'shell', 'C', 560, 40), blk('d', 'shell', 'D', 560, 260)],
    [
      { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
      { id: 'e2', source: 'b', target: 'c', sourceHandle: 'true', targetHandle: null },
    ],
  );
}

/** A fake store: load answers what the last save wrote. */
function store(initial: Saved[], extra: CommandTable = {}) {
  let list: unknown = initial;
  return {
    commands: {
      ...extra,
      ...QUIET_CORE,
      load_workflows: () => list,
      save_workflows: (args: { workflows: unknown }) => {
        list = args.workflows;
        return null;
      },
    },
    saved: () => list as Saved[],
  };
}

async function center(l: Locator) {
  const b = await l.boundingBox();
  if (!b) throw new Error('not visible');
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}
async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
}
const node = (page: Page, id: string) => page.locator(`.react-flow__node[data-id="${id}"]`);
const nodeTransform = (page: Page, id: string) => node(page, id).evaluate((e) => (e as HTMLElement).style.transform);

describe('graph editor in the application', () => {
  it('saves a new connection, refuses a cycle, and keeps dragged positions across a reload', async () => {
    const s = store(seeded());
    app = await openApp({ commands: s.commands, waitFor: '.react-flow__node' });
    const { page, bridge } = app;

    await drag(
      page,
      await center(node(page, 'b').locator('.react-flow__handle.source[data-handleid="false"]')),
      await center(node(page, 'd').locator('.react-flow__handle.target')),
    );
    await expect.poll(() => s.saved()[0].edges.length).toBe(3);
    expect(s.saved()[0].edges[2]).toMatchObject({ source: 'b', target: 'd', sourceHandle: 'false', targetHandle: null });

    const saves = bridge.callsOf('save_workflows').length;
    await drag(page, await center(node(page, 'c').locator('.react-flow__handle.source')), await center(node(page, 'a').locator('.react-flow__handle.target')));
    // The connection ends on the mouse's release; a cycle adds no edge to draw or save.
    await expect.poll(() => page.locator('.react-flow__connectionline').count()).toBe(0);
    expect(await page.locator('.react-flow__edge').count()).toBe(3);
    expect(bridge.callsOf('save_workflows').length).toBe(saves);

    // box-select a, b and c, drag them: one save with all three positions
    const boxes = await Promise.all(['a', 'b', 'c'].map((id) => node(page, id).boundingBox()));
    const pane = (await page.locator('.react-flow__pane').boundingBox())!;
    const left = Math.max(pane.x + 2, Math.min(...boxes.map((b) => b!.x)) - 15);
    const top = Math.max(pane.y + 2, Math.min(...boxes.map((b) => b!.y)) - 15);
    const right = Math.max(...boxes.map((b) => b!.x + b!.width)) + 15;
    const bottom = Math.max(...boxes.map((b) => b!.y + b!.height)) + 15;
    expect(bottom).toBeLessThan((await node(page, 'd').boundingBox())!.y);
    await drag(page, { x: left, y: top }, { x: right, y: bottom });
    expect(await page.locator('.react-flow__node.selected').count()).toBe(3);
    const grab = await center(node(page, 'a'));
    await drag(page, grab, { x: grab.x + 70, y: grab.y + 90 });
    await expect.poll(() => bridge.callsOf('save_workflows').length).toBe(saves + 1);
    const moved = s.saved()[0].blocks;
    const dx = moved[0].position.x - 80;
    expect(dx).toBeGreaterThan(10);
    expect(moved.map((b) => Math.round(b.position.x - [80, 320, 560, 560][moved.indexOf(b)]))).toEqual([Math.round(dx), Math.round(dx), Math.round(dx), 0]);
    const before = await Promise.all(['a', 'b', 'c', 'd'].map((id) => nodeTransform(page, id)));

    await page.reload();
    await page.waitForSelector('.react-flow__node');
    expect(await Promise.all(['a', 'b', 'c', 'd'].map((id) => nodeTransform(page, id)))).toEqual(before);
    const [x, y] = before[0].match(/-?[\d.]+/g)!.map(Number);
    expect(x).toBeCloseTo(moved[0].position.x, 2);
    expect(y).toBeCloseTo(moved[0].position.y, 2);
    await app.screenshot('editor-app');
    expect(app.pageErrors).toEqual([]);
  });

  it('keys pressed while another dialog lies over the canvas stay that dialog\'s', async () => {
    const s = store(seeded());
    app = await openApp({ commands: s.commands, waitFor: '.react-flow__node' });
    const { page, bridge } = app;
    await node(page, 'a').click();
    await expect.poll(() => page.locator('.react-flow__node.selected').count()).toBe(1);
    const saves = bridge.callsOf('save_workflows').length;

    await page.getByTestId('settings-button').click();
    await page.getByTestId('settings-modal').waitFor();
    await page.keyboard.press('Delete');
    await page.keyboard.press('Control+a');
    await page.locator('[data-testid=settings-modal] button[aria-label=close]').click();
    await expect.poll(() => page.getByTestId('settings-modal').count()).toBe(0);
    expect(bridge.callsOf('save_workflows').length).toBe(saves);
    expect(await page.locator('.react-flow__node').count()).toBe(4);
    expect(await page.locator('.react-flow__node.selected').count()).toBe(1);

    // With the dialog gone the same key deletes the block.
    await page.keyboard.press('Delete');
    await expect.poll(() => s.saved()[0].blocks.map((b) => b.id)).toEqual(['b', 'c', 'd']);
  });

  it('Fit View brings every block into view after adding from the palette and after pasting off-screen', async () => {
    const s = store(workflow([], []));
    app = await openApp({ commands: s.commands, waitFor: '[data-block-type="shell"]' });
    const { page } = app;
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
    await page.getByText('노드가 없습니다').waitFor();
    // the empty workflow shows its two texts and no hint line
    expect(await page.locator('.workflow-canvas-hint').count()).toBe(0);
    const pane = async () => (await page.locator('.react-flow__renderer').boundingBox())!;
    const allInView = async () => {
      const p = await pane();
      const ids = s.saved()[0].blocks.map((b) => b.id);
      const boxes = await Promise.all(ids.map(async (id) => ((await node(page, id).count()) ? node(page, id).boundingBox() : null)));
      return boxes.every((b) => b != null && b.x >= p.x && b.y >= p.y && b.x + b.width <= p.x + p.width && b.y + b.height <= p.y + p.height);
    };

    // six blocks, each placed right of the last: most of them land out of view
    for (let i = 0; i < 6; i++) await page.click('[data-block-type="shell"]');
    await expect.poll(() => s.saved()[0].blocks.length).toBe(6);
    expect(await allInView()).toBe(false);
    await page.click('.react-flow__controls-fitview');
    await expect.poll(allInView).toBe(true);

    // zoomed in, two blocks pasted below the last one, out of view
    for (let i = 0; i < 3; i++) await page.click('.react-flow__controls-zoomin');
    const last = s.saved()[0].blocks[5].position;
    const below = (id: string, dx: number) => ({ id, type: 'shell', title: id, value: 'echo', position: { x: last.x + dx, y: last.y + 400 } });
    await page.evaluate((t) => navigator.clipboard.writeText(t), JSON.stringify({ larkspurClipboard: 1, nodes: [below('p', 0), below('q', 200)], edges: [] }));
    await page.locator('.react-flow__pane').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+v');
    await expect.poll(() => s.saved()[0].blocks.length).toBe(8);
    expect(await allInView()).toBe(false);
    await page.click('.react-flow__controls-fitview');
    await expect.poll(allInView).toBe(true);
    expect(await page.locator('.workflow-canvas-hint').count()).toBe(1);
    await app.screenshot('editor-app-fit-view');
  });

  it('a save the store refuses is an error in the log pane, and the change stays on screen', async () => {
    const s = store(workflow([], []));
    app = await openApp({ commands: { ...s.commands, save_workflows: { $error: 'workflows: invalid UTF-8' } }, waitFor: '[data-block-type="shell"]' });
    const { page } = app;
    await page.getByTestId('workflow-name').fill('Renamed');
    await expect.poll(() => page.getByTestId('log-entries').innerText()).toContain('워크플로우 저장 실패: workflows: invalid UTF-8');
    expect(await page.getByTestId('log-entries').locator('text=워크플로우 저장 실패').count()).toBe(1);
    expect(await page.getByTestId('workflow-name').inputValue()).toBe('Renamed');
  });

  it('adds blocks from the palette, tests one, inserts its output chip into the next block and shows a failed test', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((ok) => (release = ok));
    const s = store(workflow([], []), { execute_shell_command: async () => (await gate, { name: 'kim' }) });
    app = await openApp({ commands: s.commands, waitFor: '[data-block-type="shell"]' });
    const { page, bridge } = app;
    await page.getByText('노드가 없습니다').waitFor();

    await page.click('[data-block-type="shell"]');
    await page.click('[data-block-type="shell"]');
    await expect.poll(() => s.saved()[0].blocks.length).toBe(2);
    const [first, second] = s.saved()[0].blocks;
    expect(s.saved()[0].edges.map((e) => [e.source, e.target])).toEqual([[first.id, second.id]]);
    await page.waitForSelector(`.react-flow__node[data-id="${second.id}"]`);

    // Test the first block: running outline while the command is under way, then its output
    await node(page, first.id).dblclick();
    const dialog = page.locator('.node-detail');
    await dialog.getByRole('button', { name: '테스트' }).click();
    await expect.poll(() => node(page, first.id).locator('[data-running="true"]').count()).toBe(1);
    expect(await dialog.locator('[data-expr-field^="shell-"]').isDisabled()).toBe(true);
    release();
    await expect.poll(() => dialog.getByText('Output').count()).toBe(1);
    expect(await dialog.locator('pre').textContent()).toBe('{"name":"kim"}');
    expect(bridge.callsOf('execute_shell_command').map((c) => c.args)).toEqual([{ command: 'echo hello' }]);
    await dialog.getByTitle('닫기').click();
    expect(await node(page, first.id).getByText('ok', { exact: true }).count()).toBe(1);

    // the second block's dialog offers the first block's output as $json chips
    await node(page, second.id).dblclick();
    const field = dialog.locator('[data-expr-field^="shell-"]');
    await field.click();
    await field.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(5, 5));
    await dialog.locator('button.expr-chip[data-expr="{{ $json.name }}"]').click();
    await expect.poll(() => s.saved()[0].blocks[1].value).toBe('echo {{ $json.name }}hello');
    await app.screenshot('editor-app-dialog');

    // a failing test: the error box and the node's red mark
    bridge.set('execute_shell_command', { $error: 'sh: 1: nope: not found' });
    await dialog.getByRole('button', { name: '테스트' }).click();
    await expect.poll(() => dialog.getByText('블록 오류').count()).toBe(1);
    expect(await dialog.getByText('sh: 1: nope: not found').count()).toBe(1);
    // the template was resolved against the first block's output
    expect(bridge.callsOf('execute_shell_command')[1].args).toEqual({ command: 'echo kimhello' });
    await page.locator('.node-detail header').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await node(page, second.id).getByText('err', { exact: true }).count()).toBe(1);
    expect(s.saved()[0].blocks[1].lastError).toBe('sh: 1: nope: not found');
    await app.screenshot('editor-app-error');
    expect(app.pageErrors).toEqual([]);
  });
});
