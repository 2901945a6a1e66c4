import { describe, expect, it } from 'vitest';
import { buildClipboardPayload, parseClipboardPayload, remapPastedGraph } from './workflowClipboard';

const blocks = [
  { id: 'a', type: 'if', title: 'Check', value: 'expression:1', position: { x: 10, y: 20 }, hasRun: true, lastOutput: 'x' },
  { id: 'b', type: 'delay', title: 'Wait', value: '1', position: { x: 200, y: 20 } },
  { id: 'c', type: 'shell', title: 'Run', value: 'ls', position: { x: 400, y: 20 } },
];
const edges = [
  { id: 'e1', source: 'a', target: 'b', sourceHandle: 'true', targetHandle: null },
  { id: 'e2', source: 'b', target: 'c', sourceHandle: null, targetHandle: null },
  { id: 'e3', source: 'a', target: 'c', sourceHandle: 'false', targetHandle: null },
];

describe('parseClipboardPayload', () => {
  const cases: [string, string, unknown][] = [
    ['plain text', 'hello world', null],
    ['non-object JSON', '[1,2]', null],
    ['number JSON', '42', null],
    ['empty node list', '{"nodes":[]}', null],
    ['nodes not an array', '{"nodes":{"id":"a"}}', null],
    ['edges not an array', '{"nodes":[{"id":"a"}],"edges":{"x":1}}', null],
    ['node not an object', '{"nodes":[null]}', null],
    [
      'blocks alias, missing fields, no version',
      '{"blocks":[{"type":"delay"},{"id":7}]}',
      {
        larkspurClipboard: 1,
        nodes: [
          { id: '', type: 'delay', title: 'delay', value: '', position: { x: 0, y: 0 } },
          { id: '7', type: '', title: '블록', value: '', position: { x: 0, y: 0 } },
        ],
        edges: [],
      },
    ],
    [
      'non-finite and text positions',
      '{"larkspurClipboard":3,"nodes":[{"id":"a","type":"t","title":"T","value":"v","position":{"x":"abc","y":"12.5"}}],"edges":null}',
      { larkspurClipboard: 3, nodes: [{ id: 'a', type: 't', title: 'T', value: 'v', position: { x: 0, y: 12.5 } }], edges: [] },
    ],
  ];
  it.each(cases)('%s', (_name, text, expected) => {
    expect(parseClipboardPayload(text)).toEqual(expected);
  });

  it('fills a missing edge id and keeps handles', () => {
    const p = parseClipboardPayload('{"nodes":[{"id":"a"}],"edges":[{"source":"a","target":"b","sourceHandle":"false"}]}')!;
    expect(p.edges[0]).toMatchObject({ source: 'a', target: 'b', sourceHandle: 'false', targetHandle: null });
    expect(p.edges[0].id).toMatch(/^e_[0-9a-z]{1,8}$/);
  });
});

describe('build and remap', () => {
  it('writes the pretty payload with run-time fields dropped and only inner edges', () => {
    const text = buildClipboardPayload([blocks[0], blocks[1]], edges);
    expect(text).toBe(
      JSON.stringify(
        {
          larkspurClipboard: 1,
          nodes: [
            { id: 'a', type: 'if', title: 'Check', value: 'expression:1', position: { x: 10, y: 20 } },
            { id: 'b', type: 'delay', title: 'Wait', value: '1', position: { x: 200, y: 20 } },
          ],
          edges: [{ id: 'e1', source: 'a', target: 'b', sourceHandle: 'true', targetHandle: null }],
        },
        null,
        2,
      ),
    );
  });

  it('pastes twice as two independent copies offset by 40, 40 with handles kept', () => {
    const payload = parseClipboardPayload(buildClipboardPayload(blocks, edges))!;
    const one = remapPastedGraph(payload);
    const two = remapPastedGraph(payload);
    expect(one.blocks.map((b) => b.position)).toEqual([
      { x: 50, y: 60 },
      { x: 240, y: 60 },
      { x: 440, y: 60 },
    ]);
    const ids = [...one.blocks, ...two.blocks].map((b) => b.id);
    expect(new Set(ids).size).toBe(6);
    expect(ids.some((id) => ['a', 'b', 'c'].includes(id))).toBe(false);
    expect(new Set([...one.edges, ...two.edges].map((e) => e.id)).size).toBe(6);
    const [na, nb, nc] = one.blocks.map((b) => b.id);
    expect(one.edges.map((e) => [e.source, e.target, e.sourceHandle])).toEqual([
      [na, nb, 'true'],
      [nb, nc, null],
      [na, nc, 'false'],
    ]);
    expect(one.blocks[0]).toMatchObject({ type: 'if', title: 'Check', value: 'expression:1' });
  });

  it('drops edges to blocks that were not pasted and edges from a block to itself, lets the later duplicate id win, takes a custom offset', () => {
    const payload = parseClipboardPayload(
      JSON.stringify({
        nodes: [
          { id: 'x', type: 'a' },
          { id: 'x', type: 'b' },
          { id: 'y', type: 'c' },
        ],
        edges: [
          { id: '1', source: 'x', target: 'y' },
          { id: '2', source: 'y', target: 'gone' },
          { id: '3', source: 'y', target: 'y' },
          { id: '4', source: 'x', target: 'x', sourceHandle: 'true' },
        ],
      }),
    )!;
    const r = remapPastedGraph(payload, { x: 0, y: -5 });
    expect(r.edges).toHaveLength(1);
    expect(r.edges[0].source).toBe(r.blocks[1].id);
    expect(r.edges[0].target).toBe(r.blocks[2].id);
    expect(r.blocks[0].position).toEqual({ x: 0, y: -5 });
  });
});
