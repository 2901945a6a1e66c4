import { describe, expect, it } from 'vitest';
import { applyMovedPositions, canvasEdges, canvasNodes, canvasViewReducer, connectionDecision, EMPTY_VIEW, estimatedNodeBox, noteMeasured, type CanvasView, type CanvasViewAction } from './canvasGraph';
import type { WorkflowBlock, WorkflowEdge } from './workflowGraph';

const edges: WorkflowEdge[] = [
  { id: 'e1', source: 'if', target: 'x', sourceHandle: 'true', targetHandle: null },
  { id: 'e2', source: 'x', target: 'y', sourceHandle: null, targetHandle: null },
];

describe('connectionDecision', () => {
  const cases: [string, { source: string | null; target: string | null; sourceHandle?: string | null }, boolean][] = [
    ['missing end', { source: 'a', target: null }, false],
    ['self', { source: 'x', target: 'x' }, false],
    ['duplicate', { source: 'x', target: 'y' }, false],
    ['duplicate through the other condition output', { source: 'if', target: 'x', sourceHandle: 'false' }, false],
    ['descendant back to ancestor closes a cycle', { source: 'y', target: 'if' }, false],
    ['new branch', { source: 'if', target: 'y', sourceHandle: 'false' }, true],
    ['unrelated block', { source: 'z', target: 'if' }, true],
  ];
  it.each(cases)('%s', (_n, conn, ok) => {
    const edge = connectionDecision(edges, conn);
    if (!ok) return expect(edge).toBeNull();
    expect(edge).toMatchObject({ source: conn.source, target: conn.target, sourceHandle: conn.sourceHandle ?? null, targetHandle: null });
    expect(edge!.id).toMatch(/^e_[0-9a-z]{1,8}$/);
  });
});

describe('canvasNodes', () => {
  const blocks: WorkflowBlock[] = [
    { id: 'a', type: 'delay', title: 'A', value: '1', position: { x: 0, y: 0 } },
    { id: 'b', type: 'if', title: 'B', value: 'x', position: { x: 220, y: 0 } },
  ];
  const view = (o: Partial<CanvasView> = {}): CanvasView => ({ ...EMPTY_VIEW, ...o });
  // as the block modules declare them: a condition has two named outputs
  const outputsOf = (type: string) => (type === 'if' ? ['true', 'false'] : []);
  const draw = (bs: WorkflowBlock[], v: CanvasView, run: string | null, prev = new Map(), sizes = new Map()) => canvasNodes(bs, v, run, prev, sizes, outputsOf);
  const base = draw(blocks, view(), null);
  const again = (bs: WorkflowBlock[], v: CanvasView, run: string | null = null) => draw(bs, v, run, new Map(base.map((n) => [n.id, n])));
  const withB = (patch: Partial<WorkflowBlock>) => [blocks[0], { ...blocks[1], ...patch }];

  it.each([
    ['a value edit', () => again(withB({ value: 'changed' }), view())],
    ['an output', () => again(withB({ lastOutput: '{"x":1}' }), view())],
    ['a copy of the same block', () => again(withB({}), view())],
  ])('keeps the drawn objects through %s', (_n, f) => expect(f()[1]).toBe(base[1]));

  it.each([
    ['title', () => again(withB({ title: 'B2' }), view())],
    ['position', () => again(withB({ position: { x: 0.5, y: 0 } }), view())],
    ['lastError', () => again(withB({ lastError: 'boom' }), view())],
    ['hasRun', () => again(withB({ hasRun: true }), view())],
    ['running id', () => again(blocks, view(), 'b')],
    ['selection', () => again(blocks, view({ selectedNodes: new Set(['b']) }))],
    ['a drag', () => again(blocks, view({ moving: new Map([['b', { x: 9, y: 9 }]]) }))],
  ])('draws %s anew', (_n, f) => expect(f()[1]).not.toBe(base[1]));

  it('starts blocks after the first from an estimated box, and a block drawn anew from its measured size', () => {
    expect(base[0]).not.toHaveProperty('initialWidth');
    expect(base[1]).toMatchObject({ initialWidth: 148, initialHeight: 92 });
    expect(base[1].handles).toHaveLength(3);
    const sizes = new Map<string, { width: number; height: number }>();
    noteMeasured(sizes, [{ type: 'dimensions', id: 'b', dimensions: { width: 150, height: 92 } }, { type: 'select', id: 'a', selected: true }]);
    // a measurement alone keeps the node React Flow measured
    expect(draw(blocks, view(), null, new Map(base.map((n) => [n.id, n])), sizes)[1]).toBe(base[1]);
    const [, b] = draw(blocks, view({ moving: new Map([['b', { x: 5, y: 6 }]]) }), null, new Map(), sizes);
    expect(b).toMatchObject({ measured: { width: 150, height: 92 }, position: { x: 5, y: 6 }, initialWidth: 148 });
    expect(b).not.toHaveProperty('handles');
  });

  it.each([
    ['one plain output', [], 48, [['target', null, 19], ['source', null, 19]]],
    ['two named outputs, one row each', ['true', 'false'], 92, [['target', null, 41], ['source', 'true', 53], ['source', 'false', 73]]],
  ])('estimates %s', (_n, outputs, height, handles) => {
    const box = estimatedNodeBox({ title: 'T' }, outputs);
    expect(box.initialHeight).toBe(height);
    expect(box.handles.map((h) => [h.type, h.id, h.y])).toEqual(handles);
    expect(box.handles.map((h) => h.x)).toEqual(box.handles.map((h) => (h.type === 'source' ? 148 - 5 : -5)));
  });
});

describe('canvasViewReducer', () => {
  const v0: CanvasView = { ...EMPTY_VIEW, selectedNodes: new Set(['a']) };
  const cases: [string, CanvasViewAction, (v: CanvasView) => unknown, unknown][] = [
    ['selects and unselects nodes', { type: 'nodes', changes: [{ type: 'select', id: 'b', selected: true }, { type: 'select', id: 'a', selected: false }] }, (v) => [...v.selectedNodes], ['b']],
    ['holds a drag apart from the workflow', { type: 'nodes', changes: [{ type: 'position', id: 'a', position: { x: 3, y: 4 }, dragging: true }] }, (v) => v.moving.get('a'), { x: 3, y: 4 }],
    ['selects edges and forgets removed ones', { type: 'edges', changes: [{ type: 'select', id: 'e1', selected: true }, { type: 'remove', id: 'e2' }] }, (v) => [...v.selectedEdges], ['e1']],
    ['replaces the selection', { type: 'select', nodes: ['x', 'y'], edges: ['e9'] }, (v) => [[...v.selectedNodes], [...v.selectedEdges]], [['x', 'y'], ['e9']]],
  ];
  it.each(cases)('%s', (_n, action, read, expected) => expect(read(canvasViewReducer(v0, action))).toEqual(expected));

  it.each<[string, CanvasViewAction]>([
    ['a selection it already has', { type: 'nodes', changes: [{ type: 'select', id: 'a', selected: true }] }],
    ['a node change it does not hold', { type: 'nodes', changes: [{ type: 'remove', id: 'a' }] }],
    ['a measured size', { type: 'nodes', changes: [{ type: 'dimensions', id: 'a', dimensions: { width: 150, height: 48 } }] }],
    ['dropping moves outside a drag', { type: 'dropMoves' }],
  ])('leaves the view as it was for %s', (_n, action) => expect(canvasViewReducer(v0, action)).toBe(v0));

  it('drops the drag when it is written', () => {
    const dragging = canvasViewReducer(v0, { type: 'nodes', changes: [{ type: 'position', id: 'a', position: { x: 3, y: 4 }, dragging: true }] });
    expect(canvasViewReducer(dragging, { type: 'dropMoves' }).moving.size).toBe(0);
  });
});

describe('canvas edges and moves', () => {
  it('colours and labels only the condition outputs', () => {
    const [t, plain] = canvasEdges(edges, new Set(['e2']));
    expect(t).toMatchObject({ sourceHandle: 'true', label: 'true', style: { stroke: '#28c840', strokeWidth: 2 }, interactionWidth: 28 });
    expect(plain).toMatchObject({ style: { stroke: '#636366' }, selected: true });
    expect(plain.label).toBeUndefined();
    expect('sourceHandle' in plain).toBe(false);
  });
  it('keeps an edge whose drawing did not change, and draws a changed one anew', () => {
    const drawn = canvasEdges(edges, new Set());
    const before = new Map(drawn.map((e) => [e.id, e]));
    const next = canvasEdges([{ ...edges[0] }, { ...edges[1], target: 'z' }], new Set(), before);
    expect(next[0]).toBe(drawn[0]);
    expect(next[1]).not.toBe(drawn[1]);
    expect(canvasEdges(edges, new Set(['e1']), before)[0]).toMatchObject({ selected: true });
  });
  it('writes every moved position unrounded and never a non-finite one', () => {
    const blocks: WorkflowBlock[] = ['a', 'b', 'c'].map((id) => ({ id, type: 't', title: id, value: '', position: { x: 0, y: 0 } }));
    const out = applyMovedPositions(blocks, [
      { id: 'a', position: { x: 10.25, y: 3.5 } },
      { id: 'c', position: { x: NaN, y: Infinity } },
    ]);
    expect(out.map((b) => b.position)).toEqual([
      { x: 10.25, y: 3.5 },
      { x: 0, y: 0 },
      { x: 0, y: 0 },
    ]);
    expect(out[1]).toBe(blocks[1]);
  });
});
