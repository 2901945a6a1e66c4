import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  WORKFLOWS_MIRROR_KEY,
  createWorkflow,
  loadWorkflowList,
  saveWorkflowList,
  startWorkflowListLoad,
  warmWorkflowTexts,
  withWellFormedTexts,
  workflowListText,
} from './storage';
import type { Workflow } from './workflowGraph';

const g = globalThis as Record<string, unknown>;
let store: Map<string, string>;
let invoke: ReturnType<typeof vi.fn>;

beforeEach(() => {
  store = new Map();
  g.localStorage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
  invoke = vi.fn();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  delete g.localStorage;
  vi.restoreAllMocks();
});
const shell = () => (g.window = { __LARKSPUR__: { core: { invoke } } });
const wf = (extra: Partial<Workflow> = {}): Workflow => ({ ...createWorkflow('A'), ...extra });
// The list the store was sent, from its text.
const sentList = (call = 0) => JSON.parse(invoke.mock.calls[call][1].workflowsJson as string) as Workflow[];

describe('loadWorkflowList', () => {
  describe.each([
    ['', false],
    [', started before the interface loaded', true],
  ])('%s', (_when, early) => {
    it.each<[string, () => void, number]>([
      ['shell: array answer, migrated', () => invoke.mockResolvedValue([{ id: 'w', name: 'w', blocks: [{ id: 'a' }, { id: 'b' }], edges: null }]), 1],
      ['shell: non-array answer', () => invoke.mockResolvedValue({}), 0],
      ['shell: rejection', () => invoke.mockRejectedValue('invalid type: map, expected a sequence at line 1 column 0'), 0],
    ])('%s', async (_n, arrange, count) => {
      shell();
      store.set(WORKFLOWS_MIRROR_KEY, JSON.stringify([wf(), wf()]));
      arrange();
      if (early) startWorkflowListLoad();
      const list = await loadWorkflowList();
      expect(list).toHaveLength(count);
      if (count) expect(list[0].edges.map((e) => [e.source, e.target])).toEqual([['a', 'b']]);
      expect(invoke).toHaveBeenCalledTimes(1);
      expect(invoke).toHaveBeenCalledWith('load_workflows', {});
    });
  });

  it('shell: the read started early is asked for once and taken by the first load only', async () => {
    shell();
    invoke.mockResolvedValue([wf()]);
    startWorkflowListLoad();
    startWorkflowListLoad();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(await loadWorkflowList()).toHaveLength(1);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(await loadWorkflowList()).toHaveLength(1);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it.each<[string, string | undefined, number]>([
    ['browser: the mirror', JSON.stringify([wf()]), 1],
    ['browser: nothing stored', undefined, 0],
    ['browser: unreadable mirror', '{not json', 0],
  ])('%s', async (_n, mirror, count) => {
    g.window = {};
    if (mirror !== undefined) store.set(WORKFLOWS_MIRROR_KEY, mirror);
    expect(await loadWorkflowList()).toHaveLength(count);
  });
});

describe('saveWorkflowList', () => {
  it('shell: the store, then the mirror; non-finite coordinates go out as 0', async () => {
    shell();
    invoke.mockResolvedValue(null);
    const list = [wf({ blocks: [{ id: 'a', type: 'shell', title: '', value: '', position: { x: NaN, y: Infinity } }] })];
    await saveWorkflowList(list);
    const sent = sentList();
    expect(invoke.mock.calls[0][0]).toBe('save_workflows');
    expect(sent[0].blocks[0].position).toEqual({ x: 0, y: 0 });
    expect(JSON.parse(store.get(WORKFLOWS_MIRROR_KEY)!)[0].blocks[0].position).toEqual({ x: 0, y: 0 });
    expect(list[0].blocks[0].position.x).toBeNaN();
  });

  it('shell: a lone surrogate in any text goes out as U+FFFD, pairs stay', async () => {
    shell();
    invoke.mockResolvedValue(null);
    const list = [wf({ name: 'a\uD83D', blocks: [{ id: 'b', type: 'shell', title: '\uDE00x', value: 'ok 😀 \uD83D\uD83D', position: { x: 1, y: 2 } }] })];
    await saveWorkflowList(list);
    const sent = sentList();
    expect([sent[0].name, sent[0].blocks[0].title, sent[0].blocks[0].value]).toEqual(['a\uFFFD', '\uFFFDx', 'ok 😀 \uFFFD\uFFFD']);
    expect(list[0].name).toBe('a\uD83D');
  });

  it.each<[string, unknown, unknown]>([
    ['a pair', '😀', '😀'],
    ['a high one at the end', 'x\uD800', 'x\uFFFD'],
    ['a low one first', '\uDC00x', '\uFFFDx'],
    ['two highs before a low', '\uD800\uD800\uDC00', '\uFFFD\uD800\uDC00'],
    ['keys and nested arrays', { ['k\uD800']: [1, { v: '\uDFFF' }] }, { ['k\uFFFD']: [1, { v: '\uFFFD' }] }],
  ])('withWellFormedTexts: %s', (_n, value, out) => {
    expect(withWellFormedTexts(value)).toEqual(out);
  });

  it('withWellFormedTexts keeps a clean value as the same object', () => {
    const v = { a: ['x', { b: 'y' }], n: 1 };
    expect(withWellFormedTexts(v)).toBe(v);
  });

  it('the text is that of the whole list; a later save encodes only the workflows that changed', async () => {
    shell();
    invoke.mockResolvedValue(null);
    const list = [wf({ name: 'one' }), wf({ name: 'two', hotkey: null }), wf({ name: 'three' })];
    await saveWorkflowList(list);
    expect(invoke.mock.calls[0][1].workflowsJson).toBe(JSON.stringify(list));
    const edited = [list[0], { ...list[1], name: 'zwei' }, list[2]];
    const stringify = vi.spyOn(JSON, 'stringify');
    await saveWorkflowList(edited);
    expect(stringify).toHaveBeenCalledTimes(1);
    stringify.mockRestore();
    expect(invoke.mock.calls[1][1].workflowsJson).toBe(JSON.stringify(edited));
    expect(store.get(WORKFLOWS_MIRROR_KEY)).toBe(JSON.stringify(edited));
    expect(workflowListText([])).toBe('[]');
  });

  it('a list warmed beforehand is saved without encoding any of it again', async () => {
    shell();
    invoke.mockResolvedValue(null);
    const list = Array.from({ length: 50 }, (_, i) => wf({ name: `w${i}` }));
    await warmWorkflowTexts(list, 0);
    const stringify = vi.spyOn(JSON, 'stringify');
    await saveWorkflowList(list);
    expect(stringify).not.toHaveBeenCalled();
    stringify.mockRestore();
    expect(invoke.mock.calls[0][1].workflowsJson).toBe(JSON.stringify(list));
  });

  it('a refused save rejects and leaves the mirror alone', async () => {
    shell();
    store.set(WORKFLOWS_MIRROR_KEY, 'old');
    invoke.mockRejectedValue('denied');
    await expect(saveWorkflowList([wf()])).rejects.toBe('denied');
    expect(store.get(WORKFLOWS_MIRROR_KEY)).toBe('old');
  });

  it('browser: the mirror only', async () => {
    g.window = {};
    await saveWorkflowList([wf()]);
    expect(invoke).not.toHaveBeenCalled();
    expect(JSON.parse(store.get(WORKFLOWS_MIRROR_KEY)!)).toHaveLength(1);
  });
});
