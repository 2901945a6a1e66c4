import { describe, expect, it } from 'vitest';
import { EXPR_MIME, insertAtSelection, readExprDragData, setExprDragData } from './exprMime';

describe('insertAtSelection', () => {
  const el = (s: number | null, e: number | null) => ({ selectionStart: s, selectionEnd: e });
  it.each([
    ['caret in the middle', el(3, 3), 'abcdef', 'abc{{ x }}def'],
    ['selection is replaced', el(1, 4), 'abcdef', 'a{{ x }}ef'],
    ['no element appends', null, 'abc', 'abc{{ x }}'],
    ['no selection appends', el(null, null), 'abc', 'abc{{ x }}'],
    ['selection past the end is clamped', el(10, 12), 'abc', 'abc{{ x }}'],
    ['reversed range keeps the text', el(2, 1), 'abc', 'ab{{ x }}c'],
  ])('%s', (_n, element, value, expected) => {
    expect(insertAtSelection(element, value, '{{ x }}')).toBe(expected);
  });
});

describe('drag data', () => {
  function transfer(init: Record<string, string> = {}) {
    const data = new Map(Object.entries(init));
    return {
      effectAllowed: 'all',
      setData: (t: string, v: string) => void data.set(t, v),
      getData: (t: string) => data.get(t) ?? '',
      data,
    };
  }
  it('writes both types with effect copy and reads them back', () => {
    const dt = transfer();
    setExprDragData({ dataTransfer: dt as unknown as DataTransfer }, '{{ $json.a }}');
    expect([...dt.data]).toEqual([
      [EXPR_MIME, '{{ $json.a }}'],
      ['text/plain', '{{ $json.a }}'],
    ]);
    expect(dt.effectAllowed).toBe('copy');
  });
  it.each([
    ['own type first', { [EXPR_MIME]: '{{ a }}', 'text/plain': '{{ b }}' }, '{{ a }}'],
    ['plain text with braces', { 'text/plain': 'x {{ b }}' }, 'x {{ b }}'],
    ['plain text without braces', { 'text/plain': 'hello' }, null],
    ['nothing', {}, null],
  ])('%s', (_n, init, expected) => {
    expect(readExprDragData({ dataTransfer: transfer(init) as unknown as DataTransfer })).toBe(expected);
  });
});
