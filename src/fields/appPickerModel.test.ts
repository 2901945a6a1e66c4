import { afterEach, describe, expect, it, vi } from 'vitest';
import type { InstalledApp } from '../lib/installedApp';
import { avatarColour, avatarColourIndex, avatarFontSize, avatarLetter, createIconLoader, groupApps } from './appPickerModel';

const app = (name: string, category: string, path = `/Applications/${name}.app`, icon: string | null = null): InstalledApp => ({
  name, path, category, iconDataUrl: icon,
});
const APPS = [
  app('Safari', '브라우저'),
  app('Google Chrome', '브라우저'),
  app('카카오톡', '커뮤니케이션'),
  app('Xcode', '개발'),
  app('Odd', '게임'),
  app('Notes', '생산성'),
];
const names = (gs: ReturnType<typeof groupApps>) => gs.map((g) => [g.group, g.rows.map((r) => r.app.name)]);
const none = { hidden: [], starred: [], showHidden: false, query: '' };

describe('groupApps', () => {
  it.each([
    ['fixed category order; unknown categories left out', none, [
      ['브라우저', ['Safari', 'Google Chrome']], ['커뮤니케이션', ['카카오톡']], ['생산성', ['Notes']], ['개발', ['Xcode']],
    ]],
    ['starred first, not repeated; a starred unknown category is listed', { ...none, starred: ['Google Chrome', 'Odd'] }, [
      ['즐겨찾기', ['Google Chrome', 'Odd']], ['브라우저', ['Safari']], ['커뮤니케이션', ['카카오톡']], ['생산성', ['Notes']], ['개발', ['Xcode']],
    ]],
    ['hidden apps left out', { ...none, hidden: ['Safari', 'Xcode'] }, [
      ['브라우저', ['Google Chrome']], ['커뮤니케이션', ['카카오톡']], ['생산성', ['Notes']],
    ]],
    ['hidden apps shown on request', { ...none, hidden: ['Xcode'], showHidden: true, query: 'x' }, [['개발', ['Xcode']]]],
    ['trimmed, case-insensitive substring', { ...none, query: '  CHRO ' }, [['브라우저', ['Google Chrome']]]],
    ['nothing left', { ...none, query: 'zzz' }, []],
  ])('%s', (_n, opts, out) => {
    expect(names(groupApps(APPS, opts))).toEqual(out);
  });

  it('marks hidden and starred rows', () => {
    const g = groupApps(APPS, { hidden: ['Safari'], starred: ['Safari'], showHidden: true, query: 'saf' });
    expect(g[0].rows[0]).toMatchObject({ starred: true, hidden: true });
  });
});

describe('avatar', () => {
  it.each([
    ['Safari', 2, '#ffbd2e', 'S'],
    ['Google Chrome', 5, '#5ac8fa', 'G'],
    ['카카오톡', 6, '#ff9f0a', '카'],
    ['', 0, '#64d2ff', '?'],
    ['  xcode', avatarColourIndex('  xcode'), avatarColour('  xcode'), 'X'],
  ])('%j', (name, idx, colour, letter) => {
    expect(avatarColourIndex(name)).toBe(idx);
    expect(avatarColour(name)).toBe(colour);
    expect(avatarLetter(name)).toBe(letter);
  });
  it('font size', () => {
    expect([avatarFontSize(16), avatarFontSize(20), avatarFontSize(32)]).toEqual([9, 11, 17.6]);
  });
});

describe('icon loader', () => {
  afterEach(() => vi.useRealTimers());
  const many = Array.from({ length: 12 }, (_, i) => app(`A${i}`, '기타'));

  function setup(answer: (p: string) => Promise<string | null> = async (p) => `data:image/png;base64,${p}`) {
    vi.useFakeTimers();
    const asked: string[] = [];
    const icons: string[] = [];
    const loader = createIconLoader({
      ask: (p) => (asked.push(p), answer(p)),
      onIcon: (p) => void icons.push(p),
    });
    return { loader, asked, icons };
  }

  it('starts 250 ms after opening, one at a time, 150 ms apart, at most 8', async () => {
    const { loader, asked, icons } = setup();
    loader.open([app('Has', '기타', '/has', 'data:x'), app('NoPath', '기타', ''), ...many]);
    await vi.advanceTimersByTimeAsync(249);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toEqual(['/Applications/A0.app']);
    await vi.advanceTimersByTimeAsync(149);
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(asked).toEqual(many.slice(0, 8).map((a) => a.path));
    expect(icons).toHaveLength(8);
  });

  it('closing within 250 ms asks nothing; reopening continues with apps not asked yet', async () => {
    const { loader, asked } = setup();
    loader.open(many);
    await vi.advanceTimersByTimeAsync(200);
    loader.close();
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked).toEqual([]);
    loader.open(many);
    await vi.advanceTimersByTimeAsync(250 + 150 * 2);
    loader.close();
    const first = [...asked];
    expect(first.length).toBeGreaterThan(0);
    loader.open(many);
    await vi.advanceTimersByTimeAsync(5000);
    // the second opening goes on down the list where the first stopped, asking none twice
    expect(asked).toEqual(many.slice(0, first.length + 8).map((a) => a.path));
  });

  it('drops an answer that arrives after closing; never two requests in flight', async () => {
    const pending: Array<(v: string | null) => void> = [];
    let inFlight = 0;
    let maxInFlight = 0;
    const { loader, asked, icons } = setup((_p) => {
      inFlight++;
      maxInFlight = Math.max(maxInFlight, inFlight);
      return new Promise((ok) => pending.push((v) => (inFlight--, ok(v))));
    });
    loader.open(many);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked).toHaveLength(1);
    loader.close();
    pending[0]('data:late');
    await vi.advanceTimersByTimeAsync(0);
    expect(icons).toEqual([]);
    loader.open(many);
    await vi.advanceTimersByTimeAsync(250);
    pending[1]('data:ok');
    await vi.advanceTimersByTimeAsync(0);
    expect(icons).toEqual([many[1].path]);
    expect(maxInFlight).toBe(1);
  });

  it('asks the current value at once, once, and ignores failures and null answers', async () => {
    const { loader, asked, icons } = setup(async (p) => {
      if (p.includes('Bad')) throw new Error('x');
      return p.includes('Null') ? null : 'data:ok';
    });
    const cur = app('Cur', '기타');
    loader.askCurrent(cur);
    loader.askCurrent(cur);
    loader.askCurrent(app('Bad', '기타'));
    loader.askCurrent(app('Null', '기타'));
    loader.askCurrent(app('Str', '기타', ''));
    await vi.advanceTimersByTimeAsync(0);
    expect(asked).toEqual([cur.path, '/Applications/Bad.app', '/Applications/Null.app']);
    expect(icons).toEqual([cur.path]);
    loader.open([cur, ...many]);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked.at(-1)).toBe(many[0].path);
  });
});
