import { describe, expect, it, vi } from 'vitest';
import type { WorkflowPreset } from '../lib/presets';
import type { Workflow } from '../lib/workflowGraph';
import type { LogType } from '../lib/log';
import { createWorkflowStore } from './workflowStore';

function setup(initial: Partial<Workflow>[] = [], saveOk = true) {
  const logs: [string, LogType][] = [];
  const saves: Workflow[][] = [];
  const modal = vi.fn();
  const list = initial.map((w, i) => ({ id: `w${i}`, name: `W${i}`, blocks: [], edges: [], schedule: null, updatedAt: 0, ...w }) as Workflow);
  const store = createWorkflowStore({
    addLog: (t, type) => logs.push([t, type]),
    setShowNewModal: modal,
    load: async () => list,
    save: async (l) => {
      saves.push(l);
      if (!saveOk) throw 'disk full';
    },
    now: () => 42,
  });
  return { store, logs, saves, modal };
}

describe('workflow list', () => {
  it('loads once and activates the first', async () => {
    const s = setup([{}, {}]);
    await Promise.all([s.store.start(), s.store.start()]);
    expect(s.store.getState().activeId).toBe('w0');
    expect(s.saves).toHaveLength(0);
  });

  it('new blank: prepended, saved, active, dialog closed, logged', async () => {
    const s = setup([{}]);
    await s.store.start();
    await s.store.handleNewBlank();
    const [wf] = s.store.getState().workflows;
    expect(wf).toMatchObject({ name: '새 워크플로우', blocks: [], edges: [], schedule: { enabled: false, cron: '0 9 * * *' } });
    expect('hotkey' in wf).toBe(false);
    expect(s.store.getState().activeId).toBe(wf.id);
    expect(s.modal).toHaveBeenCalledWith(false);
    expect(s.logs).toEqual([['워크플로우 생성: 새 워크플로우', 'system']]);
  });

  it.each<[string, (s: ReturnType<typeof setup>) => Promise<void>]>([
    ['new blank', (s) => s.store.handleNewBlank()],
    ['new preset', (s) => s.store.handleNewPreset({ name: 'P', description: '', blocks: [], edges: [] })],
    ['delete', (s) => s.store.handleDelete('w0')],
    ['schedule', (s) => s.store.toggleWorkflowSchedule('w0', true)],
  ])('failed save on %s: the list changes, nothing after the save happens', async (_n, act) => {
    const s = setup([{}], false);
    await s.store.start();
    const before = s.store.getState().workflows;
    await act(s);
    expect(s.store.getState().workflows).not.toBe(before);
    expect(s.store.getState().activeId).toBe('w0');
    expect(s.modal).not.toHaveBeenCalled();
    expect(s.logs).toEqual([['워크플로우 저장 실패: disk full', 'error']]);
  });

  it('preset: new ids, slots, mapped edge ends, hotkey copied and suggested', async () => {
    const s = setup();
    await s.store.start();
    const preset: WorkflowPreset = {
      name: 'P',
      description: '',
      blocks: [
        { id: 'p1', type: 'shell', title: 'one', value: 'echo 1' },
        { id: 'p2', type: 'shell', title: 'two', value: 'echo 2' },
      ],
      edges: [{ id: 'x', source: 'p1', target: 'p2' }],
      hotkey: { enabled: true, modifiers: ['ctrl', 'shift'], key: 'K', code: 'KeyK', scope: 'global' },
    };
    await s.store.handleNewPreset(preset);
    const [wf] = s.store.getState().workflows;
    const [b1, b2] = wf.blocks;
    expect(b1.id).toMatch(/^b_/);
    expect([b1.position, b2.position]).toEqual([{ x: 80, y: 120 }, { x: 300, y: 120 }]);
    expect(wf.edges).toHaveLength(1);
    expect(wf.edges[0]).toMatchObject({ source: b1.id, target: b2.id });
    expect(wf.edges[0].id).toMatch(/^e_[0-9a-z]{1,7}$/);
    expect(wf.hotkey).toEqual(preset.hotkey);
    expect(wf.hotkey).not.toBe(preset.hotkey);
    expect(s.logs).toEqual([
      ['프리셋 로드: P', 'system'],
      ['단축키 제안: ctrl+shift+K (전역) — Hotkey 패널에서 확인', 'system'],
    ]);
  });

  it('delete: the first remaining becomes active', async () => {
    const s = setup([{}, {}, {}]);
    await s.store.start();
    await s.store.handleDelete('w0');
    expect(s.store.getState().activeId).toBe('w1');
    s.store.setActiveId('w2');
    await s.store.handleDelete('w1');
    expect(s.store.getState().activeId).toBe('w2');
    expect(s.logs.map((l) => l[0])).toEqual(['워크플로우 삭제됨', '워크플로우 삭제됨']);
  });

  it('schedule toggles keep the cron and tolerate a null schedule', async () => {
    const s = setup([{ name: '' }, { schedule: { enabled: false, cron: '*/5 * * * *' } }]);
    await s.store.start();
    await s.store.toggleWorkflowSchedule('w0', true);
    await s.store.toggleWorkflowSchedule('w1', true);
    await s.store.toggleWorkflowSchedule('w1', false);
    expect(s.store.getState().workflows.map((w) => w.schedule)).toEqual([
      { enabled: true, cron: '0 9 * * *' },
      { enabled: false, cron: '*/5 * * * *' },
    ]);
    expect(s.logs.map((l) => l[0])).toEqual(['스케줄 ON: w0 (0 9 * * *)', '스케줄 ON: W1 (*/5 * * * *)', '스케줄 OFF: W1']);
  });

  it('a failing save is an error in the log once, and again after a save has succeeded', async () => {
    let fail = true;
    const logs: [string, LogType][] = [];
    const store = createWorkflowStore({
      addLog: (t, type) => logs.push([t, type]),
      setShowNewModal: () => {},
      load: async () => [{ id: 'w0', name: 'W', blocks: [], edges: [], schedule: null, updatedAt: 0 } as Workflow],
      save: async () => {
        if (fail) throw new Error('invalid UTF-8 in workflows');
      },
    });
    await store.start();
    const settle = () => new Promise((r) => setTimeout(r, 0));
    for (const name of ['a', 'ab']) {
      store.patchWorkflow('w0', { name });
      await settle();
    }
    fail = false;
    store.patchWorkflow('w0', { name: 'abc' });
    await settle();
    fail = true;
    store.patchWorkflow('w0', { name: 'abcd' });
    await settle();
    expect(logs).toEqual([
      ['워크플로우 저장 실패: invalid UTF-8 in workflows', 'error'],
      ['워크플로우 저장 실패: invalid UTF-8 in workflows', 'error'],
    ]);
    expect(store.getState().workflows[0].name).toBe('abcd');
  });

  it('one save at a time: changes made meanwhile go as one save of the latest list; a failure is shown and the next change saves', async () => {
    const logs: [string, LogType][] = [];
    const saves: { names: string[]; ok: () => void; fail: (e: unknown) => void }[] = [];
    let inFlight = 0;
    let most = 0;
    const store = createWorkflowStore({
      addLog: (t, type) => logs.push([t, type]),
      setShowNewModal: () => {},
      load: async () => ['W0', 'W1'].map((name, i) => ({ id: `w${i}`, name, blocks: [], edges: [], schedule: null, updatedAt: 0 }) as Workflow),
      // a slow store: each save ends when the test says so
      save: (l) => {
        most = Math.max(most, ++inFlight);
        return new Promise((ok, fail) =>
          saves.push({ names: l.map((w) => w.name), ok: () => (inFlight--, ok()), fail: (e) => (inFlight--, fail(e)) }),
        );
      },
      now: () => 42,
    });
    await store.start();
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const names = () => store.getState().workflows.map((w) => w.name);

    store.updateActive({ name: 'a' });
    expect(saves.map((x) => x.names)).toEqual([['a', 'W1']]); // the first starts at once
    for (const ch of 'bcdefghijklmnopqrst') store.updateActive((w) => ({ ...w, name: w.name + ch }));
    store.patchWorkflow('w1', (w) => ({ ...w, name: w.name + '!' }));
    store.patchWorkflow('w1', (w) => ({ ...w, name: w.name + '!' }));
    store.patchWorkflow('gone', { name: 'x' });
    expect(names()).toEqual(['abcdefghijklmnopqrst', 'W1!!']);
    expect(saves).toHaveLength(1);
    saves[0].ok();
    await settle();
    expect(saves.map((x) => x.names)).toEqual([['a', 'W1'], ['abcdefghijklmnopqrst', 'W1!!']]);
    saves[1].ok();
    await settle();
    expect(saves).toHaveLength(2);
    expect(store.getState().workflows.every((w) => w.updatedAt === 42)).toBe(true);

    // a failed save is shown; the list keeps the change and the next change saves it again
    store.updateActive({ name: 'x' });
    saves[2].fail('disk full');
    await settle();
    expect(logs).toEqual([['워크플로우 저장 실패: disk full', 'error']]);
    expect(saves).toHaveLength(3);
    store.updateActive({ name: 'xy' });
    expect(saves[3].names).toEqual(['xy', 'W1!!']);

    // a new workflow made meanwhile waits for its own save before it becomes the active one
    const made = store.handleNewBlank();
    expect(saves).toHaveLength(4);
    saves[3].ok();
    await settle();
    expect(saves[4].names).toEqual(['새 워크플로우', 'xy', 'W1!!']);
    expect(store.getState().activeId).toBe('w0');
    saves[4].ok();
    await made;
    expect(store.getState().activeId).not.toBe('w0');
    expect(most).toBe(1);
  });

  it('addBlock: no active opens the dialog; unknown type is logged', async () => {
    const s = setup();
    await s.store.start();
    expect(s.store.addBlock('shell')).toBeUndefined();
    expect(s.modal).toHaveBeenCalledWith(true);
    const t = setup([{}]);
    await t.store.start();
    expect(t.store.addBlock('no_such')).toBeUndefined();
    expect(t.logs).toEqual([['알 수 없는 블록: no_such', 'error']]);
  });
});
