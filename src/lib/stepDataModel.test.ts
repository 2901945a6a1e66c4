import { describe, expect, it } from 'vitest';
import { buildStepDataModel, type ChipNode, type StepCard } from './stepDataModel';
import type { WorkflowBlock, WorkflowEdge } from './workflowGraph';

const block = (id: string, title: string, x: number, y = 0, lastOutput: string | null = null): WorkflowBlock => ({
  id,
  type: 'shell',
  title,
  value: '',
  position: { x, y },
  lastOutput,
});

function cards(model: ReturnType<typeof buildStepDataModel>): StepCard[] {
  if (model.status !== 'ok') throw new Error(`status ${model.status}`);
  return model.cards;
}
const exprs = (nodes: ChipNode[]): (string | null)[] => nodes.flatMap((n) => [n.expr, ...exprs(n.children)]);

describe('buildStepDataModel', () => {
  it('reports no active block and no upstream', () => {
    const a = block('a', 'A', 0);
    expect(buildStepDataModel([a], [], null).status).toBe('noActive');
    expect(buildStepDataModel([a], [], 'gone').status).toBe('noActive');
    expect(buildStepDataModel([a], [], 'a').status).toBe('noUpstream');
  });

  it('falls back to the earlier blocks for a block without incoming edges', () => {
    const list = [block('a', 'A', 0), block('b', 'B', 220), block('c', 'C', 440)];
    const m = buildStepDataModel(list, [], 'c');
    expect(cards(m).map((c) => [c.block.id, c.isDirectParent, c.tag])).toEqual([
      ['b', true, '$json'],
      ['a', false, 'byTitle'],
    ]);
    expect(m.status === 'ok' && m.primaryId).toBe('b');
  });

  it('offers a bare array as $json[i], with three items and the more line', () => {
    const list = [block('a', 'A', 0, 0, '[1,2,3,4]'), block('b', 'B', 220)];
    const [card] = cards(buildStepDataModel(list, [{ id: 'e', source: 'a', target: 'b' }], 'b'));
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
    const got = Object.fromEntries(cards(buildStepDataModel(list, edges, 'd')).map((c) => [c.block.id, [c.titleHint, exprs(c.nodes)]]));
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
    const m = buildStepDataModel(list, edges, 't');
    expect(m.status === 'ok' && m.directParentIds).toEqual(['p', 'q']);
    expect(cards(m).map((c) => [c.block.id, c.isDirectParent, c.tag, exprs(c.nodes)])).toEqual([
      ['q', true, 'byTitle', ['{{ byTitle["Q"].json.b }}']],
      ['p', true, '$json', ['{{ $json.a }}']],
    ]);
  });

  it('shows the expected keys of a block that has not run', () => {
    const list = [{ ...block('a', 'Wait', 0), type: 'delay' }, block('b', 'B', 220)];
    const [card] = cards(buildStepDataModel(list, [{ id: 'e', source: 'a', target: 'b' }], 'b'));
    expect(card.state).toBe('schema');
    expect(card.nodes.map((n) => [n.label, n.source, n.expr])).toEqual([
      ['seconds', 'schema', '{{ $json.seconds }}'],
      ['value', 'schema', '{{ $json.value }}'],
    ]);
  });
});
