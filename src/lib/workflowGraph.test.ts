import { describe, expect, it } from 'vitest';
import {
  ancestorIds,
  canReach,
  defaultBlockPosition,
  descendantIds,
  getAncestorBlocks,
  hasCycle,
  migrateWorkflowGraph,
  migrateWorkflowList,
  newBlockId,
  newEdgeId,
  newWorkflowId,
  positionRightOf,
  sortBlocksByPosition,
  type Workflow,
  type WorkflowBlock,
  type WorkflowEdge,
} from './workflowGraph';

const e = (source: string, target: string, sourceHandle?: string): WorkflowEdge => ({
  id: `${source}-${target}`,
  source,
  target,
  ...(sourceHandle ? { sourceHandle } : {}),
});

const wf = (blocks: Partial<WorkflowBlock>[], edges?: unknown): Workflow =>
  ({
    id: 'wf_1',
    name: 'w',
    blocks: blocks.map((b, i) => ({ id: `b${i + 1}`, type: 'delay', title: '', value: '', ...b })),
    edges,
    schedule: null,
    updatedAt: 1,
  }) as Workflow;

describe('ids and layout', () => {
  it('have their prefixes and lengths', () => {
    expect(newBlockId()).toMatch(/^b_[0-9a-z]{1,7}$/);
    expect(newEdgeId()).toMatch(/^e_[0-9a-z]{1,8}$/);
    expect(newEdgeId(7)).toMatch(/^e_[0-9a-z]{1,7}$/);
    expect(newWorkflowId()).toMatch(/^wf_\d{13}_[0-9a-z]{1,6}$/);
    expect(defaultBlockPosition(2)).toEqual({ x: 520, y: 120 });
    expect(positionRightOf({ x: 10, y: 5 })).toEqual({ x: 230, y: 5 });
  });
});

describe('migrateWorkflowGraph', () => {
  it('gives slots to blocks without positions and chains blocks without edges', () => {
    const out = migrateWorkflowGraph(wf([{}, {}, {}]));
    expect(out.blocks.map((b) => b.position)).toEqual([
      { x: 80, y: 120 },
      { x: 300, y: 120 },
      { x: 520, y: 120 },
    ]);
    expect(out.edges.map((x) => [x.source, x.target])).toEqual([
      ['b1', 'b2'],
      ['b2', 'b3'],
    ]);
    expect(out.edges.every((x) => /^e_/.test(x.id) && !('sourceHandle' in x))).toBe(true);
  });

  it.each<[string, Partial<WorkflowBlock>[], unknown, string[][]]>([
    ['edges not an array', [{}], 'oops', []],
    ['one block, no edges: no chain', [{}], [], []],
    [
      'dangling, self and null edges dropped; survivors kept',
      [{}, {}, {}],
      [null, e('b1', 'b1'), e('b1', 'zz'), e('b3', 'b1')],
      [['b3', 'b1']],
    ],
    ['all edges invalid: chained again', [{}, {}], [e('b1', 'x')], [['b1', 'b2']]],
  ])('%s', (_name, blocks, edges, pairs) => {
    const out = migrateWorkflowGraph(wf(blocks, edges));
    expect(out.edges.map((x) => [x.source, x.target])).toEqual(pairs);
  });

  it('keeps good positions and other fields; non-finite coordinates count as missing', () => {
    const out = migrateWorkflowGraph({
      ...wf([{ position: { x: 5, y: 6 } }, { position: { x: NaN, y: 1 } }, { position: { x: 1, y: Infinity } }]),
      hotkey: null,
    });
    expect(out.blocks.map((b) => b.position)).toEqual([
      { x: 5, y: 6 },
      { x: 300, y: 120 },
      { x: 520, y: 120 },
    ]);
    expect(out.hotkey).toBeNull();
    expect(out.schedule).toBeNull();
    expect(out.name).toBe('w');
  });

  it('a workflow with nothing to repair comes back as the same object', () => {
    const good = wf([{ position: { x: 5, y: 6 } }, { position: { x: 7, y: 8 } }], [e('b1', 'b2')]);
    expect(migrateWorkflowGraph(good)).toBe(good);
    const repaired = wf([{ position: { x: 5, y: 6 } }, { position: { x: 7, y: 8 } }], [e('b1', 'b2'), e('b2', 'zz')]);
    expect(migrateWorkflowGraph(repaired)).not.toBe(repaired);
  });

  it('list: non-arrays give an empty list, non-object entries are dropped', () => {
    expect(migrateWorkflowList({})).toEqual([]);
    expect(migrateWorkflowList([null, 3, wf([{}])]).map((w) => w.id)).toEqual(['wf_1']);
  });
});

describe('graph walks', () => {
  //    a   b
  //     \ / \
  //      c   d
  //       \ /
  //        f
  const edges = [e('a', 'c'), e('b', 'c'), e('b', 'd'), e('c', 'f'), e('d', 'f')];

  it.each<[string, string[]]>([
    ['f', ['c', 'd', 'a', 'b']],
    ['c', ['a', 'b']],
    ['a', []],
  ])('ancestors of %s nearest level first', (id, out) => {
    expect(ancestorIds(edges, id)).toEqual(out);
  });

  it('ancestors through a cycle stop at the start block', () => {
    expect(ancestorIds([e('x', 'y'), e('y', 'x')], 'x')).toEqual(['y']);
  });

  it('getAncestorBlocks drops ids without a block', () => {
    const blocks = [{ id: 'a' }, { id: 'c' }, { id: 'd' }];
    expect(getAncestorBlocks(edges, blocks, 'f').map((b) => b.id)).toEqual(['c', 'd', 'a']);
  });

  it.each<[string, string, boolean]>([
    ['f', 'a', true],
    ['a', 'f', false],
    ['d', 'a', false],
    ['a', 'a', true],
  ])('canReach goal %s from %s', (goal, start, out) => {
    expect(canReach(edges, goal, start)).toBe(out);
  });

  it('descendants', () => {
    expect([...descendantIds(edges, 'b')].sort()).toEqual(['c', 'd', 'f']);
    expect(descendantIds(edges, 'f').size).toBe(0);
  });

  it.each<[string, WorkflowEdge[], string[], boolean]>([
    ['diamond is acyclic', edges, ['a', 'b', 'c', 'd', 'f'], false],
    ['self-edge', [e('a', 'a')], ['a'], true],
    ['three-cycle', [e('a', 'b'), e('b', 'c'), e('c', 'a')], ['a', 'b', 'c'], true],
    ['cycle through a block not listed does not count', [e('a', 'x'), e('x', 'a')], ['a'], false],
    ['long chain', Array.from({ length: 20000 }, (_, i) => e(`n${i}`, `n${i + 1}`)), Array.from({ length: 20001 }, (_, i) => `n${i}`), false],
  ])('hasCycle: %s', (_n, es, ids, out) => {
    expect(hasCycle(es, ids)).toBe(out);
  });
});

describe('sortBlocksByPosition', () => {
  it.each<[string, { id: string; position?: { x: number; y: number } }[], string[]]>([
    ['y first', [{ id: 'low', position: { x: 0, y: 300 } }, { id: 'high', position: { x: 500, y: 100 } }], ['high', 'low']],
    ['then x', [{ id: 'r', position: { x: 300, y: 100 } }, { id: 'l', position: { x: 100, y: 100 } }], ['l', 'r']],
    ['ties keep order', [{ id: '1', position: { x: 1, y: 1 } }, { id: '2', position: { x: 1, y: 1 } }, { id: '3', position: { x: 1, y: 1 } }], ['1', '2', '3']],
    ['missing counts as 0', [{ id: 'p', position: { x: 0, y: 1 } }, { id: 'none' }], ['none', 'p']],
  ])('%s', (_n, blocks, out) => {
    const input = [...blocks];
    expect(sortBlocksByPosition(blocks).map((b) => b.id)).toEqual(out);
    expect(blocks).toEqual(input);
  });
});
