import { afterAll, afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

// The graph editor inside the whole page: edits reach save_workflows and come back after a reload.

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

function seeded(): Saved[] {
  return [
    {
      id: 'wf_1',
      name: 'Editor',
      blocks: [blk('a', 'shell', 'A', 80, 120), blk('b', 'if', 'B', 320, 120), blk('c', 'shell', 'C', 560, 40), blk('d', 'shell', 'D', 560, 260)],
      edges: [
        { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
        { id: 'e2', source: 'b', target: 'c', sourceHandle: 'true', targetHandle: null },
      ],
      schedule: { enabled: false, cron: '0 9 * * *' },
      hotkey: null,
      updatedAt: 1,
    } as Saved,
  ];
}

/** A fake store: load answers what the last save wrote. */
function store(initial: Saved[]) {
  let list: unknown = initial;
  return {
    commands: {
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
    await page.waitForTimeout(200);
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
});
