import { describe, expect, it } from 'vitest';
import {
  buildStepContext,
  formatStepOutput,
  parseStepOutput,
  resolveParamsDeep,
  resolveTemplatesInString,
  type StepResult,
} from './expr';

const circular: Record<string, unknown> = { a: 1 };
circular.self = circular;

describe('formatStepOutput', () => {
  it.each<[string, unknown, string]>([
    ['null', null, ''],
    ['undefined', undefined, ''],
    ['blank', '  ', ''],
    ['plain text', 'done', '{"value":"done"}'],
    ['number text trimmed', ' 42 ', '42'],
    ['quoted JSON string', ' "x" ', '"x"'],
    ['non-JSON keeps its blanks', ' a ', '{"value":" a "}'],
    ['object', { a: 1 }, '{"a":1}'],
    ['array not wrapped', [1], '[1]'],
    ['number', 7, '7'],
    ['circular object', circular, '{"value":"[object Object]"}'],
    ['BigInt', 10n, '{"value":"10"}'],
  ])('%s', (_name, input, out) => {
    expect(formatStepOutput(input)).toBe(out);
  });
});

describe('parseStepOutput', () => {
  it.each<[string | null, unknown]>([
    ['', {}],
    ['   ', {}],
    [null, {}],
    [' {"a":[1]} ', { a: [1] }],
    ['42', 42],
    [' hello ', { value: 'hello' }],
  ])('%j', (input, out) => {
    expect(parseStepOutput(input)).toEqual(out);
  });
});

describe('buildStepContext', () => {
  it('maps ids, first trimmed title wins, prev is the last', () => {
    const results: StepResult[] = [
      { id: 'a', title: ' Fetch ', output: '{"url":"u1"}' },
      { id: 'b', title: 'Fetch', output: 'plain' },
      { id: 'c', title: '  ', output: null },
    ];
    const ctx = buildStepContext(results);
    expect(Object.keys(ctx.steps)).toEqual(['a', 'b', 'c']);
    expect(Object.keys(ctx.byTitle)).toEqual(['Fetch']);
    expect(ctx.byTitle.Fetch.id).toBe('a');
    expect(ctx.steps.b.json).toEqual({ value: 'plain' });
    expect(ctx.prev?.id).toBe('c');
    expect(ctx.$raw).toBe('');
    expect(ctx.$json).toEqual({});
  });

  it('empty list has no prev', () => {
    const ctx = buildStepContext([]);
    expect('prev' in ctx).toBe(false);
    expect(ctx.$json).toEqual({});
    expect(ctx.$raw).toBe('');
  });

  it('titles such as __proto__ and constructor are ordinary keys', () => {
    const ctx = buildStepContext([
      { id: 'x', title: 'constructor', output: '1' },
      { id: 'y', title: '__proto__', output: '2' },
    ]);
    expect(ctx.byTitle['constructor']?.id).toBe('x');
    expect(Object.keys(ctx.byTitle)).toEqual(['constructor', '__proto__']);
  });
});

describe('resolveTemplatesInString', () => {
  const ctx = buildStepContext([
    { id: 'b_1', title: 'Fetch', output: '{"url":"https://x","items":[1,2],"title":"A"}' },
    { id: 'b_2', title: 'Last', output: '{"title":"A","n":3,"inject":"{{ 1+1 }}"}' },
  ]);

  it.each<[string, string]>([
    ['no templates here', 'no templates here'],
    ['{{ $json.title }}', 'A'],
    ['{{}}x{{   }}', 'x'],
    ['{{ 1 + 1 }}', '2'],
    ["{{ steps['b_1'].json.items }}", '[1,2]'],
    ['{{ prev.raw }}', '{"title":"A","n":3,"inject":"{{ 1+1 }}"}'],
    ["{{ byTitle['Fetch'].json.url }}", 'https://x'],
    ['{{ $json.missing }}|{{ null }}', '|'],
    ['{{ 0/0 }} {{ true }}', 'NaN true'],
    ['{{ $json.n }}-{{\n$json.n * 2\n}}', '3-6'],
    ['{{ $raw.length > 0 }}', 'true'],
    ['a {{ "}" }} b', 'a } b'],
    ['{{ 10n }}', '10'],
    ['{{ (() => 1) }}', '() => 1'],
    // Output that contains a template stays literal: one pass only.
    ['{{ $json.inject }}', '{{ 1+1 }}'],
  ])('%j', (text, out) => {
    expect(resolveTemplatesInString(text, ctx)).toBe(out);
  });

  it('first "}}" ends a template', () => {
    expect(() => resolveTemplatesInString('{{ ({a:{b:1}}) }}', ctx)).toThrow(/^표현식 오류 \(\{\{ \(\{a:\{b:1 \}\}\): /);
  });

  it.each<[string, string]>([
    ['syntax error', 'nope.'],
    ['run-time error', '$json.nope.deeper'],
    ['strict mode', 'undeclared = 1'],
  ])('%s aborts the whole text', (_name, expr) => {
    let err: unknown;
    try {
      resolveTemplatesInString(`ok {{ 1 }} {{ ${expr} }}`, ctx);
    } catch (e) {
      err = e;
    }
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message.startsWith(`표현식 오류 ({{ ${expr} }}): `)).toBe(true);
  });

  it('prev is null in an empty context', () => {
    expect(resolveTemplatesInString('{{ prev === null }}', buildStepContext([]))).toBe('true');
  });
});

describe('resolveParamsDeep', () => {
  const ctx = buildStepContext([{ id: 'a', title: 'A', output: '{"v":"X"}' }]);

  it('resolves strings inside arrays and objects, keeps key order and other values', () => {
    const input = { z: '{{ $json.v }}', a: ['x', '{{ $json.v }}1'], n: 3, b: true, nil: null, plain: 'p' };
    const out = resolveParamsDeep(input, ctx);
    expect(out).toEqual({ z: 'X', a: ['x', 'X1'], n: 3, b: true, nil: null, plain: 'p' });
    expect(Object.keys(out)).toEqual(['z', 'a', 'n', 'b', 'nil', 'plain']);
    expect(out).not.toBe(input);
    expect(input.z).toBe('{{ $json.v }}');
  });

  it('throws on the first error', () => {
    expect(() => resolveParamsDeep({ a: '{{ bad( }}', b: '{{ worse( }}' }, ctx)).toThrow(/^표현식 오류 \(\{\{ bad\( \}\}\): /);
  });
});
