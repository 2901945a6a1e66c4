import { describe, expect, it } from 'vitest';
import { applyMovedPositions, buildCanvasEdges, connectionDecision, graphSignature } from './canvasGraph';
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

describe('graphSignature', () => {
  const blocks: WorkflowBlock[] = [
    { id: 'a', type: 'delay', title: 'A', value: '1', position: { x: 0, y: 0 } },
    { id: 'b', type: 'shell', title: 'B', value: 'ls', position: { x: 220, y: 0 } },
  ];
  const base = graphSignature(blocks, edges, null);
  const withBlock = (patch: Partial<WorkflowBlock>) => graphSignature([{ ...blocks[0], ...patch }, blocks[1]], edges, null);
  it('stays the same when only a value or output changes', () => {
    expect(withBlock({ value: 'changed' })).toBe(base);
    expect(withBlock({ lastOutput: '{"x":1}' })).toBe(base);
  });
  it.each([
    ['title', () => withBlock({ title: 'A2' })],
    ['position', () => withBlock({ position: { x: 0.5, y: 0 } })],
    ['lastError', () => withBlock({ lastError: 'boom' })],
    ['hasRun', () => withBlock({ hasRun: true })],
    ['running id', () => graphSignature(blocks, edges, 'a')],
    ['edge handle', () => graphSignature(blocks, [{ ...edges[0], sourceHandle: 'false' }, edges[1]], null)],
    ['edge list', () => graphSignature(blocks, edges.slice(1), null)],
    ['block order', () => graphSignature([blocks[1], blocks[0]], edges, null)],
  ])('changes with %s', (_n, f) => expect(f()).not.toBe(base));
});

describe('canvas edges and moves', () => {
  it('colours and labels only the condition outputs', () => {
    const [t, plain] = buildCanvasEdges(edges, new Set(['e2']));
    expect(t).toMatchObject({ sourceHandle: 'true', label: 'true', style: { stroke: '#28c840', strokeWidth: 2 }, interactionWidth: 28 });
    expect(plain).toMatchObject({ style: { stroke: '#636366' }, selected: true });
    expect(plain.label).toBeUndefined();
    expect('sourceHandle' in plain).toBe(false);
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
