// The prompt store: lenient reading, the seed merge and its flag (a deleted seed stays deleted).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AFFILIATE_PROMPT_SEEDS } from './affiliatePromptSeeds';
import { loadPrompts, newPrompt, promptExcerpt, PROMPT_SEEDS_FLAG_KEY, PROMPTS_KEY, readPrompts, removePrompt, upsertPrompt } from './aiPrompts';

const g = globalThis as Record<string, unknown>;
let map: Map<string, string>;
let writes: string[];
beforeEach(() => {
  map = new Map();
  writes = [];
  g.localStorage = {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => {
      writes.push(k);
      map.set(k, String(v));
    },
    removeItem: (k: string) => void map.delete(k),
  };
  vi.useFakeTimers({ now: 1_000 });
});
afterEach(() => {
  delete g.localStorage;
  vi.useRealTimers();
});

const SEED_IDS = ['seed_affiliate_research', 'seed_affiliate_draft', 'seed_affiliate_osmu', 'seed_affiliate_disclosure'];
const stored = () => JSON.parse(map.get(PROMPTS_KEY) ?? 'null');

describe('reading prompt documents', () => {
  it.each<[string, string | undefined, unknown]>([
    ['missing', undefined, []],
    ['not JSON', 'oops', []],
    ['not an array', '{}', []],
    [
      'repaired field by field, newest first',
      '[7, {"id":"p_a","title":"","updatedAt":2}, {"id":"p_b","title":"B","content":"# b","updatedAt":5}, {"title":3,"content":null,"updatedAt":"x"}]',
      [
        { id: expect.stringMatching(/^p_[0-9a-z]{1,8}$/), title: '3', content: '', updatedAt: 1_000 },
        { id: 'p_b', title: 'B', content: '# b', updatedAt: 5 },
        { id: 'p_a', title: '제목 없음', content: '', updatedAt: 2 },
      ],
    ],
  ])('%s', (_n, raw, out) => {
    if (raw !== undefined) map.set(PROMPTS_KEY, raw);
    expect(readPrompts()).toEqual(out);
  });
});

describe('seed merge', () => {
  const mine = { id: 'p_mine', title: 'Mine', content: 'x', updatedAt: 5_000 };
  const editedSeed = { id: 'seed_affiliate_draft', title: 'My draft', content: 'my text', updatedAt: 4_000 };

  it.each<[string, unknown[] | undefined, string | undefined, string[], boolean]>([
    ['a fresh store gets the four seeds', undefined, undefined, SEED_IDS, true],
    ['an unreadable flag merges the missing seeds', [mine, editedSeed], 'yes', ['p_mine', 'seed_affiliate_draft', 'seed_affiliate_research', 'seed_affiliate_osmu', 'seed_affiliate_disclosure'], true],
    ['with the flag set a deleted seed stays deleted', [mine, editedSeed], '1', ['p_mine', 'seed_affiliate_draft'], false],
    ['with the flag set an emptied store stays empty', [], '1', [], false],
  ])('%s', (_n, list, flag, ids, saved) => {
    if (list) map.set(PROMPTS_KEY, JSON.stringify(list));
    if (flag !== undefined) map.set(PROMPT_SEEDS_FLAG_KEY, flag);
    const docs = loadPrompts();
    expect(docs.map((d) => d.id)).toEqual(ids);
    expect(writes.includes(PROMPTS_KEY)).toBe(saved);
    expect(map.get(PROMPT_SEEDS_FLAG_KEY)).toBe(saved ? '1' : flag);
    if (saved) expect(stored()).toEqual(docs);
    // An edited seed keeps the user's text.
    const draft = docs.find((d) => d.id === 'seed_affiliate_draft');
    if (list?.length) expect(draft).toEqual(editedSeed);
  });

  it('deleting a seed after the first load is for good', () => {
    const first = loadPrompts();
    const without = removePrompt(first, 'seed_affiliate_draft');
    map.set(PROMPTS_KEY, JSON.stringify(without));
    expect(loadPrompts().map((d) => d.id)).toEqual(SEED_IDS.filter((id) => id !== 'seed_affiliate_draft'));
  });

  it('the seeds: titles, expressions of the earlier step in the first three, JSON-only answers', () => {
    expect(AFFILIATE_PROMPT_SEEDS.map((s) => [s.id, s.title])).toEqual([
      ['seed_affiliate_research', '제휴 · 트렌드 리서치'],
      ['seed_affiliate_draft', '제휴 · 콘텐츠 초안'],
      ['seed_affiliate_osmu', '제휴 · OSMU 플랫폼 변형'],
      ['seed_affiliate_disclosure', '제휴 · 고지·톤 가이드'],
    ]);
    const [research, draft, osmu, guide] = AFFILIATE_PROMPT_SEEDS.map((s) => s.content);
    expect(research).toContain('{{ $json.text || $json.html || $raw }}');
    expect(draft).toContain('{{ $json.text || $raw }}');
    expect(osmu).toContain('{{ $json.text || $json.body || $raw }}');
    for (const p of [research, draft, osmu]) expect(p).toContain('JSON만 출력');
    expect(osmu).toMatch(/body_blog.*body_threads.*body_instagram/);
    expect(guide).not.toContain('{{');
    // Every {{ in a seed is one of the expressions above, so sending a seed never fails on a stray one.
    for (const p of [research, draft, osmu]) expect(p.match(/\{\{/g)).toHaveLength(1);
  });
});

describe('documents', () => {
  it('a new prompt, upsert, excerpts', () => {
    const doc = newPrompt();
    expect(doc).toEqual({ id: expect.stringMatching(/^p_/), title: '새 프롬프트', content: '# 새 프롬프트\n\n', updatedAt: 1_000 });
    const list = upsertPrompt([{ id: 'p_x', title: 'X', content: '', updatedAt: 9 }], doc);
    expect(list.map((d) => d.id)).toEqual([doc.id, 'p_x']);
    expect(promptExcerpt('# Title\n**bold** `code`\r\nline')).toBe('Title   bold    code   line');
    expect(promptExcerpt(' # \n*** ')).toBe('(빈 문서)');
    expect([...promptExcerpt('가'.repeat(80))]).toHaveLength(60);
  });
});
