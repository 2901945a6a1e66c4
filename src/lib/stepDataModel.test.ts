import { describe, expect, it } from 'vitest';
import { buildStepDataModel, type ChipNode, type StepCard } from './stepDataModel';
import { PLAIN_OUTPUT_SCHEMA, schemaRow } from './stepSchemas';
import { resolveTemplatesInString } from './expr';
import type { WorkflowBlock, WorkflowEdge } from './workflowGraph';
import { runGraph } from './workflowRun';

const block = (id: string, title: string, x: number, y = 0, lastOutput: string | null = null): WorkflowBlock => ({
  id,
  type: 'shell',
  title,
  value: '',
  position: { x, y },
  lastOutput,
});

// Stands in for the block modules: a wait names its keys, every other type gives its plain value.
const schemaOf = (b: WorkflowBlock) => (b.type === 'delay' ? [schemaRow('seconds', 'number'), schemaRow('value', 'string')] : PLAIN_OUTPUT_SCHEMA);
const model = (blocks: WorkflowBlock[], edges: WorkflowEdge[], activeId: string | null) => buildStepDataModel(blocks, edges, activeId, schemaOf);

function cards(m: ReturnType<typeof buildStepDataModel>): StepCard[] {
  if (m.status !== 'ok') throw new Error(`status ${m.status}`);
  return m.cards;
}
const exprs = (nodes: ChipNode[]): (string | null)[] => nodes.flatMap((n) => [n.expr, ...exprs(n.children)]);

describe('buildStepDataModel', () => {
  it('reports no active block and no upstream', () => {
    const a = block('a', 'A', 0);
    expect(model([a], [], null).status).toBe('noActive');
    expect(model([a], [], 'gone').status).toBe('noActive');
    expect(model([a], [], 'a').status).toBe('noUpstream');
  });

  it('gives a block without incoming edges the earlier such blocks by position, never as $json', () => {
    // b sits lower than c, so the engine runs c before b; d has an edge and runs after both
    const list = [block('a', 'A', 0), block('b', 'B', 220, 100), block('c', 'C', 440), block('d', 'D', 0, 300), block('t', 'T', 660, 100)];
    const m = model(list, [{ id: 'e', source: 'a', target: 'd' }], 't');
    expect(cards(m).map((c) => [c.block.id, c.isDirectParent, c.tag])).toEqual([
      ['b', false, 'byTitle'],
      ['c', false, 'byTitle'],
      ['a', false, 'byTitle'],
    ]);
    expect(m.status === 'ok' && m.primaryId).toBe(null);
  });

  it('offers a bare array as $json[i], with three items and the more line', () => {
    const list = [block('a', 'A', 0, 0, '[1,2,3,4]'), block('b', 'B', 220)];
    const [card] = cards(model(list, [{ id: 'e', source: 'a', target: 'b' }], 'b'));
    expect(card.state).toBe('ok');
    expect(card.nodes.map((n) => [n.label, n.expr])).toEqual([
      ['[0]', '{{ $json[0] }}'],
      ['[1]', '{{ $json[1] }}'],
      ['[2]', '{{ $json[2] }}'],
      ['… +1 more', null],
    ]);
  });

  it('uses byTitle only for a title no other block of the workflow carries', () => {
    const list = [
      block('a', 'Fetch', 0, 0, '{"url":"u"}'),
      block('b', 'Same', 0, 100, '{"k":1}'),
      block('x', 'Same ', 500, 500), // not upstream, but its title would win in byTitle at run time
      block('c', 'Mid', 220, 0, '{"v":2}'),
      block('d', 'End', 440, 0),
    ];
    const edges: WorkflowEdge[] = [
      { id: '1', source: 'a', target: 'c' },
      { id: '2', source: 'b', target: 'c' },
      { id: '3', source: 'c', target: 'd' },
    ];
    const got = Object.fromEntries(cards(model(list, edges, 'd')).map((c) => [c.block.id, [c.titleHint, exprs(c.nodes)]]));
    expect(got).toEqual({
      c: [null, ['{{ $json.v }}']],
      a: ['byTitle["Fetch"].json…', ['{{ byTitle["Fetch"].json.url }}']],
      b: [null, ['{{ steps["b"].json.k }}']],
    });
  });

  it('gives $json only to the primary parent: the source of the last edge into the block', () => {
    const list = [block('p', 'P', 0, 0, '{"a":1}'), block('q', 'Q', 0, 200, '{"b":2}'), block('t', 'T', 300, 100)];
    // q sits lower, so it sorts last by position; p is the source of the last edge, so p is $json at run time
    const edges: WorkflowEdge[] = [
      { id: '1', source: 'q', target: 't' },
      { id: '2', source: 'p', target: 't' },
    ];
    const m = model(list, edges, 't');
    expect(m.status === 'ok' && m.directParentIds).toEqual(['p', 'q']);
    expect(cards(m).map((c) => [c.block.id, c.isDirectParent, c.tag, exprs(c.nodes)])).toEqual([
      ['q', true, '$json', ['{{ byTitle["Q"].json.b }}']],
      ['p', true, '$json', ['{{ $json.a }}']],
    ]);
  });

  it('shows the expected keys of a block that has not run', () => {
    const list = [{ ...block('a', 'Wait', 0), type: 'delay' }, block('b', 'B', 220)];
    const [card] = cards(model(list, [{ id: 'e', source: 'a', target: 'b' }], 'b'));
    expect(card.state).toBe('schema');
    expect(card.nodes.map((n) => [n.label, n.source, n.expr])).toEqual([
      ['seconds', 'schema', '{{ $json.seconds }}'],
      ['value', 'schema', '{{ $json.value }}'],
    ]);
  });
});

describe('every chip the panel offers resolves in a real run to the value it shows', () => {
  const chips = (nodes: ChipNode[]): ChipNode[] => nodes.flatMap((n) => [...(n.expr ? [n] : []), ...chips(n.children)]);
  it.each<[string, WorkflowBlock[], WorkflowEdge[]]>([
    // no incoming edges: a, c and b run before t in position order, b last
    ['edgeless', [block('a', 'A', 0, 0, '{"n":1}'), block('b', 'B', 0, 200, '{"n":2}'), block('c', 'C', 300, 100, '{"n":3}'), block('t', 'T', 0, 400)], []],
    ['dotted and bracket-shaped keys', [block('a', 'A', 0, 0, '{"a.b":"dot","[0]":"br","x":{"[1]":{"y.z":7}}}'), block('t', 'T', 300, 0)], [{ id: 'e', source: 'a', target: 't' }]],
    ['bare arrays', [block('a', 'A', 0, 0, '[[1,2],{"k":"v"},3,4]'), block('t', 'T', 300, 0)], [{ id: 'e', source: 'a', target: 't' }]],
    [
      'two parents and a grandparent',
      [block('g', 'G', 0, 0, '{"g":1}'), block('p', 'Same', 300, 0, '{"p":2}'), block('q', 'Same', 300, 200, '{"q":3}'), block('t', 'T', 600, 100)],
      [
        { id: '1', source: 'g', target: 'p' },
        { id: '2', source: 'q', target: 't' },
        { id: '3', source: 'p', target: 't' },
      ],
    ],
  ])('%s', async (_name, blocks, edges) => {
    const offered = cards(model(blocks, edges, 't')).flatMap((c) => chips(c.nodes));
    expect(offered.length).toBeGreaterThan(0);
    const resolved: [string, string][] = [];
    await runGraph(
      { blocks, edges },
      {
        execute: async (b, ctx) => {
          if (b.id === 't') for (const n of offered) resolved.push([n.expr!, resolveTemplatesInString(n.expr!, ctx)]);
          return { ok: true, output: b.lastOutput ?? '' };
        },
        mark: () => {},
        setActiveBlock: () => {},
        log: () => {},
        sleep: async () => {},
        token: { stopped: false },
      },
    );
    expect(resolved).toEqual(offered.map((n) => [n.expr, n.preview]));
  });
});
