import { getBlock } from '../blocks/registry';
import type { WorkflowPreset } from '../lib/presets';
import { createExternalStore } from '../lib/externalStore';
import { errorText } from '../lib/shellBridge';
import { createWorkflow, loadWorkflowList, saveWorkflowList, warmWorkflowTexts } from '../lib/storage';
import {
  defaultBlockPosition,
  migrateWorkflowGraph,
  newBlockId,
  newEdgeId,
  positionRightOf,
  sortBlocksByPosition,
  type Workflow,
  type WorkflowBlock,
} from '../lib/workflowGraph';
import type { LogType } from '../lib/log';

export type WorkflowPatch = Partial<Workflow> | ((w: Workflow) => Workflow);

export interface WorkflowStoreDeps {
  addLog: (text: string, type: LogType) => void;
  setShowNewModal: (open: boolean) => void;
  load?: () => Promise<Workflow[]>;
  save?: (list: Workflow[]) => Promise<void>;
  now?: () => number;
}

interface State {
  workflows: Workflow[];
  activeId: string | null;
}

/** The workflow list outside React: every change goes to state at once and to the store in order. */
export function createWorkflowStore(deps: WorkflowStoreDeps) {
  const load = deps.load ?? loadWorkflowList;
  const save = deps.save ?? saveWorkflowList;
  const now = deps.now ?? Date.now;
  const store = createExternalStore<State>({ workflows: [], activeId: null });
  let loadStarted = false;

  const set = (patch: Partial<State>) => store.set({ ...store.getState(), ...patch });

  // A failed save is an error in the log, once until a save succeeds again or the failure changes, so that
  // typing into a name does not fill the log; the list in memory keeps the change.
  let lastFailure: string | null = null;
  async function reported(p: Promise<void>): Promise<boolean> {
    try {
      await p;
      lastFailure = null;
      return true;
    } catch (e) {
      const text = `워크플로우 저장 실패: ${errorText(e)}`;
      if (text !== lastFailure) deps.addLog(text, 'error');
      lastFailure = text;
      return false;
    }
  }

  // At most one save is under way. Changes made meanwhile wait as the one latest list, sent when that save
  // ends: every later list holds the changes of the earlier ones, so a burst of typing costs two saves,
  // not one whole-list save per character, and the last list is always the one written. Whoever waits for
  // a list learns how the save that wrote it (or a later list) ended.
  let saving = false;
  let queued: { list: Workflow[]; waiters: { ok: () => void; fail: (e: unknown) => void }[] } | null = null;

  async function drain() {
    saving = true;
    while (queued) {
      const { list, waiters } = queued;
      queued = null;
      try {
        await save(list);
        for (const w of waiters) w.ok();
      } catch (e) {
        for (const w of waiters) w.fail(e);
      }
    }
    saving = false;
  }

  function queueSave(list: Workflow[]): Promise<void> {
    const done = new Promise<void>((ok, fail) => {
      queued = { list, waiters: [...(queued?.waiters ?? []), { ok, fail }] };
    });
    if (!saving) void drain();
    return done;
  }

  function startSave(list: Workflow[]) {
    void reported(queueSave(list));
  }

  async function persist(list: Workflow[]): Promise<void> {
    set({ workflows: list });
    await queueSave(list);
  }

  function patchWorkflow(id: string, patch: WorkflowPatch) {
    let changed = false;
    const list = store.getState().workflows.map((w) => {
      if (w.id !== id) return w;
      changed = true;
      const next = typeof patch === 'function' ? patch(w) : { ...w, ...patch };
      return { ...next, updatedAt: now() };
    });
    if (!changed) return;
    set({ workflows: list });
    startSave(list);
  }

  function updateActive(patch: WorkflowPatch) {
    const { activeId } = store.getState();
    if (activeId === null) return;
    patchWorkflow(activeId, patch);
  }

  const setActiveId = (id: string | null) => set({ activeId: id });

  async function handleNewBlank() {
    const wf = createWorkflow();
    if (!(await reported(persist([wf, ...store.getState().workflows])))) return;
    setActiveId(wf.id);
    deps.setShowNewModal(false);
    deps.addLog(`워크플로우 생성: ${wf.name}`, 'system');
  }

  async function handleNewPreset(preset: WorkflowPreset) {
    const ids = new Map<string, string>();
    const blocks: WorkflowBlock[] = preset.blocks.map((b, i) => {
      const id = newBlockId();
      ids.set(b.id, id);
      return { ...b, id, position: defaultBlockPosition(i) };
    });
    const edges = preset.edges.map((e) => ({
      ...e,
      id: newEdgeId(7),
      source: ids.get(e.source) ?? e.source,
      target: ids.get(e.target) ?? e.target,
    }));
    const base: Workflow = { ...createWorkflow(preset.name), blocks, edges };
    if (preset.hotkey) base.hotkey = { ...preset.hotkey, modifiers: [...(preset.hotkey.modifiers ?? [])] };
    const wf = migrateWorkflowGraph(base);
    if (!(await reported(persist([wf, ...store.getState().workflows])))) return;
    setActiveId(wf.id);
    deps.setShowNewModal(false);
    deps.addLog(`프리셋 로드: ${preset.name}`, 'system');
    const hk = preset.hotkey;
    if (hk?.enabled) deps.addLog(`단축키 제안: ${hk.modifiers.join('+')}+${hk.key} (전역) — Hotkey 패널에서 확인`, 'system');
  }

  async function handleDelete(id: string) {
    const list = store.getState().workflows.filter((w) => w.id !== id);
    if (!(await reported(persist(list)))) return;
    if (store.getState().activeId === id) setActiveId(list[0]?.id ?? null);
    deps.addLog('워크플로우 삭제됨', 'system');
  }

  /** Appends a block of that type to the active workflow, wired to the last block; answers its id. */
  function addBlock(type: string): string | undefined {
    const { activeId, workflows } = store.getState();
    if (activeId === null || !workflows.some((w) => w.id === activeId)) {
      deps.setShowNewModal(true);
      return undefined;
    }
    const mod = getBlock(type);
    if (!mod) {
      deps.addLog(`알 수 없는 블록: ${type}`, 'error');
      return undefined;
    }
    const id = newBlockId();
    updateActive((w) => {
      const sorted = sortBlocksByPosition(w.blocks);
      const anchor = sorted[sorted.length - 1];
      const position = anchor ? positionRightOf(anchor.position ?? defaultBlockPosition(0)) : defaultBlockPosition(w.blocks.length);
      const block: WorkflowBlock = { id, type, title: mod.meta.defaultTitle, value: mod.meta.defaultValue, position };
      return {
        ...w,
        blocks: [...w.blocks, block],
        edges: anchor ? [...w.edges, { id: newEdgeId(), source: anchor.id, target: id }] : w.edges,
      };
    });
    return id;
  }

  async function toggleWorkflowSchedule(id: string, enabled: boolean) {
    const wf = store.getState().workflows.find((w) => w.id === id);
    if (!wf) return;
    const cron = wf.schedule?.cron || '0 9 * * *';
    const list = store.getState().workflows.map((w) => (w.id === id ? { ...w, schedule: { enabled, cron }, updatedAt: now() } : w));
    if (!(await reported(persist(list)))) return;
    const label = wf.name || wf.id;
    deps.addLog(enabled ? `스케줄 ON: ${label} (${cron})` : `스케줄 OFF: ${label}`, 'system');
  }

  async function start() {
    if (loadStarted) return;
    loadStarted = true;
    const list = await load();
    set({ workflows: list, activeId: list[0]?.id ?? null });
    // The store's texts of a long list are made while the page is idle, not by the first edit's save.
    if (save === saveWorkflowList) void warmWorkflowTexts(list);
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    start,
    setActiveId,
    persist,
    updateActive,
    patchWorkflow,
    handleNewBlank,
    handleNewPreset,
    handleDelete,
    addBlock,
    toggleWorkflowSchedule,
  };
}

export type WorkflowStore = ReturnType<typeof createWorkflowStore>;
