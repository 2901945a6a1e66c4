import { afterAll, afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { closeSharedBrowser } from './lib/harness';
import { block, openEditor, type Block, type EditorPage, type Graph } from './editorHost';

// The graph editor in Chromium: real pointer, keyboard, clipboard and drag and drop.

let ed: EditorPage | undefined;
afterEach(async () => {
  await ed?.close();
  ed = undefined;
});
afterAll(closeSharedBrowser);

async function center(l: Locator): Promise<{ x: number; y: number }> {
  const b = await l.boundingBox();
  if (!b) throw new Error('element not visible');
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
const sourceHandle = (page: Page, id: string, handle?: string) =>
  node(page, id).locator(handle ? `.react-flow__handle.source[data-handleid="${handle}"]` : '.react-flow__handle.source');
const targetHandle = (page: Page, id: string) => node(page, id).locator('.react-flow__handle.target');

async function connect(page: Page, from: Locator, to: Locator) {
  await drag(page, await center(from), await center(to));
  // The connection is made or refused on the release, which also takes its line away.
  await page.locator('.react-flow__connectionline').waitFor({ state: 'detached' });
}

/** A point on the empty pane, left of everything drawn. */
async function emptyPanePoint(page: Page) {
  const pane = await page.locator('.react-flow__pane').boundingBox();
  return { x: pane!.x + 20, y: pane!.y + 20 };
}

async function selectedIds(page: Page): Promise<string[]> {
  return page.locator('.react-flow__node.selected').evaluateAll((els) => els.map((e) => e.getAttribute('data-id')!).sort());
}

describe('graph editor', () => {
  it('connects handle to handle and refuses self, duplicate and cycle connections', async () => {
    ed = await openEditor({
      blocks: [block('a', 'shell', 'A', 80, 120), block('b', 'if', 'B', 320, 120), block('c', 'delay', 'C', 560, 40), block('d', 'delay', 'D', 560, 260)],
      edges: [
        { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
        { id: 'e2', source: 'b', target: 'c', sourceHandle: 'true', targetHandle: null },
      ],
    });
    const { page } = ed;
    await connect(page, sourceHandle(page, 'b', 'false'), targetHandle(page, 'd'));
    let changes = await ed.changes();
    expect(changes).toHaveLength(1);
    const added = changes[0].edges[2];
    expect(added).toMatchObject({ source: 'b', target: 'd', sourceHandle: 'false', targetHandle: null });
    expect(added.id).toMatch(/^e_[0-9a-z]{1,8}$/);
    await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(3);

    await connect(page, sourceHandle(page, 'd'), targetHandle(page, 'a')); // d is below a: cycle
    await connect(page, sourceHandle(page, 'b', 'false'), targetHandle(page, 'c')); // b -> c exists (other handle)
    await connect(page, sourceHandle(page, 'a'), targetHandle(page, 'a')); // self
    changes = await ed.changes();
    expect(changes).toHaveLength(1);
    await ed.screenshot('editor-connect');
  });

  it('box-selects three nodes; dragging them saves every position in one change; an unselected node moves alone', async () => {
    const seed: Graph = {
      blocks: [block('a', 'shell', 'A', 80, 120), block('b', 'shell', 'B', 300, 120), block('c', 'shell', 'C', 520, 120), block('d', 'shell', 'D', 300, 420)],
      edges: [],
    };
    ed = await openEditor(seed);
    const { page } = ed;
    const boxes = await Promise.all(['a', 'b', 'c'].map((id) => node(page, id).boundingBox()));
    const left = Math.min(...boxes.map((b) => b!.x)) - 20;
    const top = Math.min(...boxes.map((b) => b!.y)) - 20;
    const right = Math.max(...boxes.map((b) => b!.x + b!.width)) + 20;
    const bottom = Math.max(...boxes.map((b) => b!.y + b!.height)) + 20;
    await drag(page, { x: left, y: top }, { x: right, y: bottom });
    expect(await selectedIds(page)).toEqual(['a', 'b', 'c']);
    expect(await ed.changes()).toHaveLength(0);

    const grab = await center(node(page, 'b'));
    await drag(page, grab, { x: grab.x + 90, y: grab.y + 60 });
    let changes = await ed.changes();
    expect(changes).toHaveLength(1);
    const moved = changes[0].blocks;
    const dx = moved[0].position.x - 80;
    const dy = moved[0].position.y - 120;
    expect(dx).toBeGreaterThan(10);
    expect(dy).toBeGreaterThan(5);
    for (const [i, b] of moved.slice(0, 3).entries()) {
      expect(b.position.x - seed.blocks[i].position.x).toBeCloseTo(dx, 5);
      expect(b.position.y - seed.blocks[i].position.y).toBeCloseTo(dy, 5);
    }
    expect(moved[3].position).toEqual({ x: 300, y: 420 });

    // the selection rectangle drags the same three
    const rect = page.locator('.react-flow__nodesselection-rect');
    await expect.poll(() => rect.count()).toBe(1);
    const r = await center(rect);
    await drag(page, r, { x: r.x - 40, y: r.y + 30 });
    changes = await ed.changes();
    expect(changes).toHaveLength(2);
    const again = changes[1].blocks;
    expect(again.slice(0, 3).every((b, i) => b.position.x !== moved[i].position.x)).toBe(true);
    expect(again[3].position).toEqual({ x: 300, y: 420 });

    const before = (await ed.graph()).blocks;
    const d = await center(node(page, 'd'));
    await drag(page, d, { x: d.x + 50, y: d.y + 10 });
    changes = await ed.changes();
    const last = changes[changes.length - 1].blocks;
    expect(last.slice(0, 3).map((b) => b.position)).toEqual(before.slice(0, 3).map((b) => b.position));
    expect(last[3].position.x).toBeGreaterThan(300);
    await ed.screenshot('editor-drag');
  });

  it('copies the selection as the pretty payload and pastes independent copies offset by 40, 40', async () => {
    const seed: Graph = {
      blocks: [
        block('a', 'shell', 'A', 80, 120, { value: 'ls', hasRun: true, lastOutput: '{"x":1}' }),
        block('b', 'if', 'B', 300, 120, { value: 'expression:$json.x' }),
        block('c', 'delay', 'C', 520, 120, { value: '1' }),
      ],
      edges: [
        { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
        { id: 'e2', source: 'b', target: 'c', sourceHandle: 'true', targetHandle: null },
      ],
    };
    ed = await openEditor(seed);
    const { page } = ed;
    await page.evaluate(() => {
      (window as any).prevented = [];
      window.addEventListener('keydown', (e) => e.key !== 'Control' && (window as any).prevented.push([e.key, e.defaultPrevented]));
      return navigator.clipboard.writeText('sentinel');
    });
    await page.mouse.click(...Object.values(await emptyPanePoint(page)) as [number, number]);

    await page.keyboard.press('Control+c'); // nothing selected: left to the system
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('sentinel');

    await page.keyboard.press('Control+a');
    expect(await selectedIds(page)).toEqual(['a', 'b', 'c']);
    await page.keyboard.press('Control+c');
    const expected = JSON.stringify(
      {
        larkspurClipboard: 1,
        nodes: seed.blocks.map(({ id, type, title, value, position }) => ({ id, type, title, value, position })),
        edges: seed.edges,
      },
      null,
      2,
    );
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(expected);
    expect(await page.evaluate(() => (window as any).prevented)).toEqual([
      ['c', false],
      ['a', true],
      ['c', true],
    ]);

    await page.keyboard.press('Control+v');
    await expect.poll(async () => (await ed!.changes()).length).toBe(1);
    await page.keyboard.press('Control+v');
    await expect.poll(async () => (await ed!.changes()).length).toBe(2);
    const g = await ed.graph();
    expect(g.blocks).toHaveLength(9);
    expect(g.edges).toHaveLength(6);
    const ids = g.blocks.map((b) => b.id);
    expect(new Set(ids).size).toBe(9);
    for (const copy of [g.blocks.slice(3, 6), g.blocks.slice(6, 9)]) {
      expect(copy.map((b) => b.position)).toEqual([
        { x: 120, y: 160 },
        { x: 340, y: 160 },
        { x: 560, y: 160 },
      ]);
      expect(copy.map((b) => [b.type, b.title, b.value, b.lastOutput ?? null])).toEqual([
        ['shell', 'A', 'ls', null],
        ['if', 'B', 'expression:$json.x', null],
        ['delay', 'C', '1', null],
      ]);
    }
    const second = g.edges.slice(4);
    expect(second.map((e) => [e.source, e.target, e.sourceHandle])).toEqual([
      [ids[6], ids[7], null],
      [ids[7], ids[8], 'true'],
    ]);
    await expect.poll(() => selectedIds(page)).toEqual(ids.slice(6).sort());
    await ed.screenshot('editor-paste');
  });

  it('pastes into an empty workflow and ignores text that is not a payload', async () => {
    ed = await openEditor({ blocks: [], edges: [] });
    const { page } = ed;
    await expect.poll(() => page.getByText('노드가 없습니다').count()).toBe(1);
    await page.evaluate(() => navigator.clipboard.writeText('just some text'));
    await page.keyboard.press('Control+v');
    await page.evaluate(() => navigator.clipboard.writeText('{"blocks":[{"type":"delay","position":{"x":"abc"}}]}'));
    await page.keyboard.press('Control+v');
    await expect.poll(async () => (await ed!.changes()).length).toBe(1);
    const [b] = (await ed.graph()).blocks;
    expect(b).toMatchObject({ type: 'delay', title: 'delay', position: { x: 40, y: 40 } });
    await page.waitForSelector('.react-flow__node');
  });

  it('deletes the selected edge first and the selected nodes on the next press', async () => {
    ed = await openEditor({
      blocks: [block('a', 'shell', 'A', 80, 120), block('b', 'shell', 'B', 300, 120), block('c', 'shell', 'C', 520, 120)],
      edges: [
        { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
        { id: 'e2', source: 'b', target: 'c', sourceHandle: null, targetHandle: null },
      ],
    });
    const { page } = ed;
    const e1 = await center(page.locator('.react-flow__edge[data-id="e1"]'));
    await page.mouse.click(e1.x, e1.y);
    await expect.poll(() => page.locator('.react-flow__edge.selected').count()).toBe(1);
    // mod+a keeps the edge selection; the first Delete takes only the edge
    await page.keyboard.press('Control+a');
    expect(await selectedIds(page)).toEqual(['a', 'b', 'c']);
    await page.keyboard.press('Delete');
    let g = await ed.graph();
    expect(g.blocks.map((b) => b.id)).toEqual(['a', 'b', 'c']);
    expect(g.edges.map((e) => e.id)).toEqual(['e2']);
    await page.keyboard.press('Backspace');
    g = await ed.graph();
    expect(g).toEqual({ blocks: [], edges: [] });
  });

  it('Space or Enter selects a focused block or edge; arrow keys do not move a block', async () => {
    ed = await openEditor({
      blocks: [block('a', 'shell', 'A', 80, 120), block('b', 'shell', 'B', 300, 120)],
      edges: [{ id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null }],
    });
    const { page } = ed;
    await node(page, 'b').waitFor();
    const before = await node(page, 'a').evaluate((e) => (e as HTMLElement).style.transform);
    await node(page, 'a').focus();
    await page.keyboard.press(' ');
    await expect.poll(() => selectedIds(page)).toEqual(['a']);
    for (const key of ['ArrowRight', 'ArrowDown', 'ArrowLeft']) await page.keyboard.press(key);
    expect(await node(page, 'a').evaluate((e) => (e as HTMLElement).style.transform)).toBe(before);
    await page.locator('.react-flow__edge[data-id="e1"]').focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('.react-flow__edge.selected').count()).toBe(1);
    await page.keyboard.press('Delete');
    await expect.poll(async () => (await ed!.graph()).edges).toEqual([]);
    expect((await ed.graph()).blocks.map((b) => b.position)).toEqual([{ x: 80, y: 120 }, { x: 300, y: 120 }]);
  });

  it('opens the block editor by double-click and Enter, keeps field keys away from the canvas, tests and deletes', async () => {
    ed = await openEditor({
      blocks: [
        block('a', 'shell', 'First', 80, 120, { hasRun: true, lastOutput: '{"ok":true}' }),
        block('b', 'no_such_type', 'Second', 300, 120, { lastError: 'line one\nline two' }),
      ],
      edges: [{ id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null }],
    });
    const { page } = ed;
    await node(page, 'b').dblclick();
    const dialog = page.locator('.node-detail');
    await expect.poll(() => dialog.count()).toBe(1);
    expect(await dialog.getByText('미등록 블록: no_such_type').count()).toBe(1);
    expect(await dialog.getByText('블록 오류').count()).toBe(1);
    expect(await dialog.locator('text=line one').evaluate((e) => getComputedStyle(e).whiteSpace)).toBe('pre-wrap');
    await ed.screenshot('editor-dialog');

    const title = dialog.locator('input.node-title');
    await title.click();
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    for (const key of ['Escape', 'Delete', 'Backspace', 'Control+a']) await page.keyboard.press(key);
    expect(await dialog.count()).toBe(1);
    let g = await ed.graph();
    expect(g.blocks.map((b) => b.id)).toEqual(['a', 'b']);
    expect(g.blocks[1].title).toBe('Second');
    expect((await ed.changes()).map((c) => c.blocks[1].title)).toEqual(['Second!', 'Second']);

    await dialog.getByRole('button', { name: '테스트' }).click();
    expect(await ed.tests()).toEqual(['b']);

    // while a run is under way the dialog is read-only but can be closed
    await ed.setRun({ isRunning: true });
    // the host's state is drawn on React's next render, not inside the evaluate call
    await expect.poll(() => dialog.getByRole('button', { name: '테스트' }).isDisabled()).toBe(true);
    expect(await title.isDisabled()).toBe(true);
    await page.mouse.click(5, 5); // the backdrop
    await expect.poll(() => dialog.count()).toBe(0);
    await ed.setRun({ isRunning: false });

    // Enter opens the one selected node, Escape (not from a field) closes
    await node(page, 'a').click();
    await page.keyboard.press('Enter');
    await expect.poll(() => dialog.count()).toBe(1);
    expect(await dialog.getByText('Output').count()).toBe(1);
    await page.locator('.node-detail header').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);

    await node(page, 'b').dblclick();
    await dialog.getByTitle('노드 삭제').click();
    await expect.poll(() => dialog.count()).toBe(0);
    g = await ed.graph();
    expect(g.blocks.map((b) => b.id)).toEqual(['a']);
    expect(g.edges).toEqual([]);
  });

  it('the minimap draws every block, the first one and one far out of view included, also as blocks come', async () => {
    const minimapNodes = (page: Page) => page.locator('.react-flow__minimap-node').count();
    ed = await openEditor({ blocks: [block('b0', 'shell', 'Only', 80, 120)], edges: [] });
    const { page } = ed;
    await expect.poll(() => minimapNodes(page)).toBe(1);
    const five = [0, 1, 2, 3].map((i) => block(`b${i}`, i === 2 ? 'if' : 'shell', `B${i}`, 80 + 220 * i, 120));
    five.push(block('b4', 'shell', 'Far', 40_000, 30_000));
    await ed.setGraph({ blocks: five, edges: [] });
    await expect.poll(() => minimapNodes(page)).toBe(5);
    await ed.setGraph({ blocks: [...five, block('b5', 'shell', 'Added', 300, 300)], edges: [] });
    await expect.poll(() => minimapNodes(page)).toBe(6);
  });

  it('a title that fits the length rule but not its block is cut with an ellipsis by its drawn width', async () => {
    // [title, cut]: wide glyphs that the length rule counts as narrow ones, and titles that fit
    const titles: [string, boolean][] = [
      ['WWWWWWWWWWWW', true],
      ['MMMMMMMMMMMM', true],
      ['짧은 제목', false],
      ['Shell', false],
    ];
    ed = await openEditor({ blocks: titles.map(([t], i) => block(`t${i}`, 'shell', t, 80, 120 + 90 * i, { hasRun: true })), edges: [] });
    const { page } = ed;
    for (const [i, [title, cut]] of titles.entries()) {
      const drawn = () =>
        node(page, `t${i}`).evaluate((n) => {
          const t = n.querySelector('.workflow-node-title') as HTMLElement;
          const mark = [...n.querySelectorAll('span')].find((s) => s.textContent === 'ok')!;
          const style = getComputedStyle(t);
          return {
            cut: t.scrollWidth > t.clientWidth && style.overflow === 'hidden' && style.textOverflow === 'ellipsis',
            overflows: t.scrollWidth > t.clientWidth,
            clearOfMark: t.getBoundingClientRect().right <= mark.getBoundingClientRect().left,
            width: (n as HTMLElement).offsetWidth,
          };
        });
      await expect.poll(async () => [title, (await drawn()).cut]).toEqual([title, cut]);
      const d = await drawn();
      expect(d.overflows, title).toBe(cut);
      expect(d.clearOfMark, title).toBe(true);
      expect(d.width, title).toBeLessThanOrEqual(180);
    }
  });

  it('draws the running block, errors and results', async () => {
    ed = await openEditor({
      blocks: [
        block('a', 'shell', 'Done', 80, 120, { hasRun: true, lastOutput: '{}' }),
        block('b', 'shell', 'Broken', 300, 120, { hasRun: true, lastError: 'boom' }),
        block('c', 'if', 'Branch', 520, 120),
      ],
      edges: [
        { id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null },
        { id: 'e2', source: 'c', target: 'a', sourceHandle: 'false', targetHandle: null },
      ],
    });
    const { page } = ed;
    await ed.setRun({ activeRunningId: 'c', isRunning: true });
    await expect.poll(() => node(page, 'c').locator('[data-running="true"]').count()).toBe(1);
    expect(await node(page, 'a').getByText('ok', { exact: true }).count()).toBe(1);
    expect(await node(page, 'b').getByText('err', { exact: true }).count()).toBe(1);
    expect(await node(page, 'c').locator('.react-flow__handle.source').evaluateAll((hs) => hs.map((h) => h.getAttribute('data-handleid')))).toEqual([
      'true',
      'false',
    ]);
    expect(await page.locator('.react-flow__edge[data-id="e2"] .react-flow__edge-text').textContent()).toBe('false');
    // arrow keys on a focused node do not move it (such a move would never be saved)
    const transform = () => node(page, 'a').evaluate((e) => (e as HTMLElement).style.transform);
    const before = await transform();
    await node(page, 'a').click();
    await page.keyboard.press('ArrowRight');
    expect(await transform()).toBe(before);
    await ed.screenshot('editor-run-state');
  });
});

describe('a large workflow', () => {
  // 20 columns x 10 rows far from the origin, each row a chain, a condition leading every row
  const blocks: Block[] = [];
  const edges: Graph['edges'] = [];
  for (let i = 0; i < 200; i++) {
    blocks.push(block(`b${i}`, i % 20 === 0 ? 'if' : 'shell', `Block ${i}`, 5000 + (i % 20) * 220, 4000 + Math.floor(i / 20) * 140));
    if (i % 20) edges.push({ id: `e${i}`, source: `b${i - 1}`, target: `b${i}`, sourceHandle: i % 20 === 1 ? 'true' : null, targetHandle: null });
  }
  const viewport = (page: Page) =>
    page.locator('.react-flow__viewport').evaluate((e) => {
      const m = /translate\(([-\d.]+)px, ([-\d.]+)px\) scale\(([\d.]+)\)/.exec((e as HTMLElement).style.transform)!;
      return { x: Number(m[1]), y: Number(m[2]), zoom: Number(m[3]) };
    });
  const drawn = (page: Page) => page.locator('.react-flow__node').evaluateAll((els) => els.map((e) => e.getAttribute('data-id')!));

  it('fits all of it, draws only the blocks in view, and draws the others as they come into view', async () => {
    ed = await openEditor({ blocks, edges });
    const { page } = ed;
    const pane = (await page.locator('.react-flow__pane').boundingBox())!;
    // the middle of the view is the middle of the whole graph
    await expect
      .poll(async () => {
        const v = await viewport(page);
        return [Math.round((pane.width / 2 - v.x) / v.zoom / 100), Math.round((pane.height / 2 - v.y) / v.zoom / 100)];
      })
      .toEqual([Math.round((5000 + (19 * 220 + 148) / 2) / 100), Math.round((4000 + (9 * 140 + 48) / 2) / 100)]);
    await expect.poll(async () => (await drawn(page)).length).toBeGreaterThan(20);
    const first = await drawn(page);
    expect(first.length).toBeLessThan(200);
    expect(first).not.toContain('b199');

    // pan to the bottom right corner: its blocks and their edges are drawn, measured and shown
    await page.mouse.move(pane.x + pane.width / 2, pane.y + pane.height / 2);
    for (let i = 0; i < 40 && !(await drawn(page)).includes('b199'); i++) {
      const before = await viewport(page);
      await page.mouse.wheel(200, 60);
      await expect.poll(() => viewport(page)).not.toEqual(before);
    }
    expect(await drawn(page)).toContain('b199');
    expect(await drawn(page)).not.toContain('b1');
    await expect.poll(() => node(page, 'b199').evaluate((e) => (e as HTMLElement).style.visibility)).not.toBe('hidden');
    expect(await page.locator('.react-flow__edge[data-id="e199"]').count()).toBe(1);
    await node(page, 'b199').click();
    expect(await selectedIds(page)).toEqual(['b199']);
    await ed.screenshot('editor-large-corner');
  });

  it('a workflow whose blocks all lie outside the first view is still fitted and drawn', async () => {
    ed = await openEditor({ blocks: [block('x', 'shell', 'Far', 9000, 7000), block('y', 'if', 'Further', 9400, 7200)], edges: [] });
    const { page } = ed;
    await expect.poll(async () => (await drawn(page)).sort()).toEqual(['x', 'y']);
    const box = (await node(page, 'y').boundingBox())!;
    const pane = (await page.locator('.react-flow__pane').boundingBox())!;
    expect(box.x).toBeGreaterThan(pane.x);
    expect(box.x + box.width).toBeLessThan(pane.x + pane.width);
  });
});

describe('step-data chips and expression fields', () => {
  const seed: Graph = {
    blocks: [block('p', 'shell', 'Source', 80, 120, { hasRun: true, lastOutput: '{"name":"kim","list":[1,2]}' }), block('t', 'shell', 'Target', 300, 120)],
    edges: [{ id: 'e1', source: 'p', target: 't', sourceHandle: null, targetHandle: null }],
  };
  const fields = (page: Page) => page.evaluate(() => (window as any).__fields as { one: string; two: string });
  const chip = (page: Page, expr: string) => page.locator(`button.expr-chip[data-expr="${expr.replace(/"/g, '\\"')}"]`);

  it('copies without a focused field, inserts at the caret with one, and inserts a dropped chip at the field selection', async () => {
    ed = await openEditor(seed, { hash: '#fields', waitFor: '.step-data-panel' });
    const { page } = ed;
    expect(await page.getByText(' · 필드를 먼저 포커스하세요').count()).toBe(1);

    await chip(page, '{{ $json.name }}').click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe('{{ $json.name }}');
    expect(await fields(page)).toEqual({ one: 'hello world', two: 'abc' });

    const one = page.locator('[data-expr-field="one"]');
    await one.click();
    await one.evaluate((el: HTMLInputElement) => el.setSelectionRange(5, 5));
    expect(await page.getByText(' · 필드를 먼저 포커스하세요').count()).toBe(0);
    await chip(page, '{{ $json.name }}').click();
    await expect.poll(async () => (await fields(page)).one).toBe('hello{{ $json.name }} world');
    await expect
      .poll(() => page.evaluate(() => [document.activeElement?.getAttribute('data-expr-field'), (document.activeElement as HTMLInputElement).selectionStart]))
      .toEqual(['one', 5 + '{{ $json.name }}'.length]);

    // drop onto the unfocused text area: lands at its selection, not at the drop point
    const two = page.locator('[data-expr-field="two"]');
    await two.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(1, 2));
    await chip(page, '{{ $json.list[1] }}').dragTo(two, { targetPosition: { x: 3, y: 3 } });
    await expect.poll(async () => (await fields(page)).two).toBe('a{{ $json.list[1] }}c');
    // and it is now the target of chip clicks
    await chip(page, '{{ $json.name }}').click();
    await expect.poll(async () => (await fields(page)).two).toBe('a{{ $json.list[1] }}{{ $json.name }}c');
    expect((await fields(page)).one).toBe('hello{{ $json.name }} world');
    await ed.screenshot('editor-chips');

    // clicking elsewhere ends the registration: chips copy again
    await page.locator('#elsewhere').click();
    await chip(page, '{{ $json.list }}').click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe('{{ $json.list }}');
  });
});
