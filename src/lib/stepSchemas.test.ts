import { describe, expect, it } from 'vitest';
import { buildStepContext, resolveTemplatesInString } from './expr';
import {
  buildChipExpression,
  buildOutputTree,
  pathToAccessor,
  previewValue,
  previousBodyExpression,
  schemaToTree,
  valueTypeName,
  wrapTopLevelArray,
} from './stepSchemas';

describe('pathToAccessor', () => {
  it.each<[string, string]>([
    ['', ''],
    ['items[0].href', '.items[0].href'],
    ['og:title', '["og:title"]'],
    ['items[0][1]', '.items[0][1]'],
    ['2nd', '["2nd"]'],
    ['a.b c', '.a["b c"]'],
    ['[1]', '[1]'],
    ['[0].name', '[0].name'],
    ['["a.b"]', '["a.b"]'],
    ['x["[0]"].y', '.x["[0]"].y'],
  ])('%j', (path, out) => {
    expect(pathToAccessor(path)).toBe(out);
  });
});

describe('buildChipExpression', () => {
  it.each<[string, boolean, { title?: string; preferTitle?: boolean }, string]>([
    ['items[0]', true, {}, '{{ $json.items[0] }}'],
    ['', true, {}, '{{ $json }}'],
    ['url', false, { title: ' Fetch ', preferTitle: true }, '{{ byTitle["Fetch"].json.url }}'],
    ['url', false, { title: '   ', preferTitle: true }, '{{ steps["b_1"].json.url }}'],
    ['og:title', false, { title: 'Fetch' }, '{{ steps["b_1"].json["og:title"] }}'],
  ])('%j json=%s %j', (path, useJson, opts, out) => {
    expect(buildChipExpression('b_1', path, useJson, opts)).toBe(out);
  });

  it('every chip of the tree resolves to the value its node shows', () => {
    const keys = '{"a.b":1,"[0]":2,"0":3,"x":{"c.d":[4],"[1]":{"e":5}}}';
    for (const output of ['[10,[20,21],{"k":"v"}]', '{"items":[{"href":"h"}],"og:title":"T","n":5}', '42', '"s"', keys]) {
      const ctx = buildStepContext([{ id: 'b_1', title: ' Fetch ', output }]);
      const visit = (nodes: ReturnType<typeof buildOutputTree>) => {
        for (const n of nodes) {
          if (n.label.startsWith('…')) continue;
          for (const [useJson, preferTitle] of [[true, false], [false, true], [false, false]]) {
            const chip = buildChipExpression('b_1', n.path, useJson, { title: ' Fetch ', preferTitle });
            expect(previewValue(JSON.parse(resolveTemplatesInString(`{{ JSON.stringify(${chip.slice(3, -3)}) }}`, ctx))), chip).toBe(n.preview);
          }
          visit(n.children ?? []);
        }
      };
      visit(buildOutputTree(JSON.parse(output)));
    }
  });

  it('previous body expression', () => {
    expect(previousBodyExpression).toBe('{{ $json.text || $json.html || $json.textPreview || $raw }}');
  });
});

describe('buildOutputTree', () => {
  it('an array of five objects gives three nodes and one "more" node', () => {
    const tree = buildOutputTree([1, 2, 3, 4, 5].map((n) => ({ n })));
    expect(tree.map((t) => [t.path, t.label, t.type])).toEqual([
      ['[0]', '[0]', 'object'],
      ['[1]', '[1]', 'object'],
      ['[2]', '[2]', 'object'],
      ['', '… +2 more', 'array'],
    ]);
    expect(tree[0].children?.map((c) => c.path)).toEqual(['[0].n']);
  });

  it('nested arrays and depth cut', () => {
    const tree = buildOutputTree({ a: { b: { c: { d: { e: 1 } } } }, m: [[1, 2]] });
    const d = tree[0].children![0].children![0].children![0];
    expect(d.path).toBe('a.b.c.d');
    expect(d.children).toBeUndefined();
    expect(tree[1].children![0].children!.map((n) => n.path)).toEqual(['m[0][0]', 'm[0][1]']);
  });

  it('at most 24 keys; primitives; null', () => {
    const big = Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`k${i}`, i]));
    expect(buildOutputTree(big)).toHaveLength(24);
    expect(buildOutputTree(7)).toEqual([{ path: '', label: 'value', type: 'number', preview: '7', source: 'output' }]);
    expect(buildOutputTree(null)).toEqual([]);
    expect(buildOutputTree(undefined)).toEqual([]);
  });

  it.each<[unknown, string]>([
    [null, 'null'],
    ['a \n\t b', 'a b'],
    [true, 'true'],
    [{ a: [1] }, '{"a":[1]}'],
    ['x'.repeat(49), 'x'.repeat(48) + '…'],
    ['x'.repeat(48), 'x'.repeat(48)],
  ])('previewValue %j', (v, out) => {
    expect(previewValue(v)).toBe(out);
  });

  it.each<[unknown, string]>([
    [null, 'unknown'],
    [[1], 'array'],
    [{}, 'object'],
    ['', 'string'],
    [1, 'number'],
    [false, 'boolean'],
    [undefined, 'unknown'],
  ])('valueTypeName %j', (v, out) => {
    expect(valueTypeName(v)).toBe(out);
  });

  it('schema rows and wrapping', () => {
    expect(schemaToTree([{ path: 'text', type: 'string', description: '본문 텍스트' }, { path: 'n', type: 'number' }])).toEqual([
      { path: 'text', label: 'text', type: 'string', preview: '본문 텍스트', source: 'schema' },
      { path: 'n', label: 'n', type: 'number', preview: '', source: 'schema' },
    ]);
    expect(wrapTopLevelArray([1])).toEqual({ items: [1] });
    expect(wrapTopLevelArray({ a: 1 })).toEqual({ a: 1 });
  });
});
