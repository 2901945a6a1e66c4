import { describe, expect, it } from 'vitest';
import { listWindow } from './listWindow';

const base = { rowHeight: 50, viewportHeight: 200, overscan: 2 };

describe('listWindow', () => {
  it.each<[string, Parameters<typeof listWindow>[0], ReturnType<typeof listWindow>]>([
    ['an empty list', { ...base, count: 0, scrollTop: 0 }, { start: 0, end: 0, before: 0, after: 0 }],
    ['a list shorter than the view', { ...base, count: 3, scrollTop: 0 }, { start: 0, end: 3, before: 0, after: 0 }],
    ['the top of a long list', { ...base, count: 1000, scrollTop: 0 }, { start: 0, end: 7, before: 0, after: 993 * 50 }],
    ['scrolled into the middle', { ...base, count: 1000, scrollTop: 5000 }, { start: 98, end: 107, before: 98 * 50, after: 893 * 50 }],
    ['half a row scrolled', { ...base, count: 1000, scrollTop: 5025 }, { start: 98, end: 107, before: 98 * 50, after: 893 * 50 }],
    ['the bottom', { ...base, count: 1000, scrollTop: 1000 * 50 - 200 }, { start: 994, end: 1000, before: 994 * 50, after: 0 }],
    ['scrolled past the end (a list that shrank)', { ...base, count: 10, scrollTop: 5000 }, { start: 7, end: 10, before: 350, after: 0 }],
    ['a tall row above the view', { ...base, count: 1000, scrollTop: 5080, tallIndex: 10, tallExtra: 80 }, { start: 98, end: 107, before: 98 * 50 + 80, after: 893 * 50 }],
    ['a tall row below the view', { ...base, count: 1000, scrollTop: 0, tallIndex: 500, tallExtra: 80 }, { start: 0, end: 7, before: 0, after: 993 * 50 + 80 }],
    ['inside the tall row', { ...base, count: 1000, scrollTop: 10 * 50 + 100, tallIndex: 10, tallExtra: 80 }, { start: 8, end: 17, before: 400, after: 983 * 50 }],
    ['a tall index outside the list counts as none', { ...base, count: 5, scrollTop: 0, tallIndex: 9, tallExtra: 80 }, { start: 0, end: 5, before: 0, after: 0 }],
  ])('%s', (_n, input, out) => {
    expect(listWindow(input)).toEqual(out);
  });

  it('the rows drawn and the space around them always add up to the whole list', () => {
    for (const scrollTop of [0, 1, 49, 50, 777, 4321, 9999, 50_000]) {
      for (const tallIndex of [-1, 0, 3, 57, 199]) {
        const w = listWindow({ ...base, count: 200, scrollTop, tallIndex, tallExtra: 33 });
        const drawn = (w.end - w.start) * 50 + (tallIndex >= w.start && tallIndex < w.end ? 33 : 0);
        expect(w.before + drawn + w.after).toBe(200 * 50 + (tallIndex >= 0 ? 33 : 0));
      }
    }
  });
});
