import { describe, expect, it } from 'vitest';
import { buildStepContext } from '../../lib/expr';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import { outputHandlesOf } from '../registry';
import ifBlock, { conditionSource } from '.';

const block = (value: string): WorkflowBlock => ({ id: 'b_3', type: 'if', title: 'IF', value, position: { x: 0, y: 0 } });
const ctxOf = (output: string | null) => buildStepContext([{ id: 'b_1', title: 'Fetch', output: '{"url":"u"}' }, { id: 'b_2', title: 'Prev', output }]);

async function run(value: string, output: string | null) {
  const logs: string[] = [];
  const r = await ifBlock.execute(block(value), { stepContext: ctxOf(output), log: (t) => logs.push(t) });
  return { r, logs };
}

describe('IF condition', () => {
  it.each([
    ['$json.ok', '{"ok":1}', 'true'],
    ['$json.ok', '{"ok":0}', 'false'],
    ['{{ $json.ok }}', '{"ok":true}', 'true'],
    ['  {{$json.ok}}  ', '{"ok":false}', 'false'],
    ['{{ }}', '{"ok":true}', 'false'],
    // a template inside a string literal is part of the text
    ["$json.s === '{{a}}'", '{"s":"{{a}}"}', 'true'],
    ['$json.s === "x}}"', '{"s":"x}}"}', 'true'],
    ['$json.count > 0', '{"count":0}', 'false'],
    ['steps["b_1"].json.url === "u" && byTitle.Fetch.raw.length > 0', '{}', 'true'],
    ['prev.title === "Prev" && $raw.includes("hello")', 'hello world', 'true'],
    ['$json.value', 'plain text', 'true'],
    // a ";" is part of the expression, not the end of its piece
    ["$json.s.split(';').length === 2", '{"s":"a;b"}', 'true'],
  ])('%s over %s takes %s', async (expr, output, branch) => {
    const { r, logs } = await run(`expression:${expr}`, output);
    expect(r.ok && r.branch).toBe(branch);
    expect(logs).toEqual([branch === 'true' ? `조건 참 → true 분기 (${expr})` : `조건 거짓 → false 분기 (${expr})`]);
  });

  it('declares the two outputs its runs pick between, true first, for the canvas to draw', () => {
    expect(outputHandlesOf('if')).toEqual(['true', 'false']);
    expect(outputHandlesOf('delay')).toEqual([]);
  });

  it.each([
    ['{"a":1,"branch":"mine"}', { pass: true, branch: 'mine', expression: 'true', a: 1 }],
    ['hello', { pass: true, branch: 'true', expression: 'true', value: 'hello' }],
    ['[1,2]', { pass: true, branch: 'true', expression: 'true', value: [1, 2] }],
    ['7', { pass: true, branch: 'true', expression: 'true', value: 7 }],
    ['null', { pass: true, branch: 'true', expression: 'true', value: null }],
  ])('output over %s', async (output, expected) => {
    const { r } = await run('expression:true', output);
    expect(r.ok && r.branch).toBe('true');
    expect(r.ok && JSON.parse(r.output!)).toEqual(expected);
    expect(r.ok && Object.keys(JSON.parse(r.output!)).slice(0, 3)).toEqual(['pass', 'branch', 'expression']);
  });

  it('keeps the stored expression in output and log, and resolves no templates first', async () => {
    const { r } = await run('expression:{{ $json.ok }}', '{"ok":true}');
    expect(r.ok && JSON.parse(r.output!)).toEqual({ pass: true, branch: 'true', expression: '{{ $json.ok }}', ok: true });
    // no step context: an empty one, so $json is {}
    const bare = await ifBlock.execute(block('expression:$json.x === undefined'), {});
    expect(bare.ok && bare.branch).toBe('true');
  });

  it.each([
    ['expression:', '조건 표현식이 비어 있습니다.'],
    ['expression:   ', '조건 표현식이 비어 있습니다.'],
    ['expression:$json.', /^조건 평가 실패: .+/],
    ['expression:nope.deeper', '조건 평가 실패: nope is not defined'],
    ['expression:$json.a.b', /^조건 평가 실패: .*undefined/],
    ['expression:{{ 1 + }}', /^조건 평가 실패: .+/],
    // only a whole template is unwrapped: one inside an expression is no JavaScript
    ['expression:{{ $json.n }} > 2', /^조건 평가 실패: .+/],
    ['expression:{{ $json.a }} && {{ $json.b }}', /^조건 평가 실패: .+/],
  ])('%s fails', async (value, text) => {
    const { r, logs } = await run(value, '{}');
    expect(r.ok).toBe(false);
    if (!r.ok) expect(r.error).toMatch(text);
    expect(logs).toEqual([]);
  });

  it('a blank value reads as the default expression', async () => {
    const { r } = await run('', '{"sheetReady":true}');
    expect(r.ok && r.branch).toBe('true');
    expect(ifBlock.meta.defaultValue).toBe('expression:$json.sheetReady');
  });

  it.each([
    ['{{ $json.a }}', '$json.a'],
    ['{{ }}', ''],
    ['{{ $json.a }} > {{ $json.b }}', '{{ $json.a }} > {{ $json.b }}'],
    ["$json.s === '{{a}}'", "$json.s === '{{a}}'"],
    ['$json.s === "}}"', '$json.s === "}}"'],
  ])('source of %s', (stored, source) => {
    expect(conditionSource(stored)).toBe(source);
  });
});
