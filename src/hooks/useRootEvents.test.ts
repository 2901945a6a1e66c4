import { describe, expect, it, vi } from 'vitest';
import type { Workflow, WorkflowBlock } from '../lib/workflowGraph';
import { rootEventHandlers, type RootEventDeps } from './useRootEvents';
import type { WorkflowPatch } from './workflowStore';

const block = (id: string, value: string): WorkflowBlock => ({ id, type: 'mouse_click', title: id, value, position: { x: 0, y: 0 } });
const workflow = (id: string, blocks: WorkflowBlock[]): Workflow => ({ id, name: `name of ${id}`, blocks, edges: [], schedule: null, updatedAt: 0 });

// The root's state as the handlers see it, with what they did to it.
function root(opts: { capturing?: string | null; running?: boolean } = {}) {
  let active = workflow('wf_1', [block('b1', 'x:1,y:2,btn:right'), block('b2', 'x:3,y:4,btn:left')]);
  const log: [string, string | undefined][] = [];
  const deps: RootEventDeps = {
    addLog: (m, t) => void log.push([m, t]),
    capture: {
      setIsCapturing: vi.fn(),
      setCapturingBlockId: vi.fn(),
      capturingBlockIdRef: { current: opts.capturing ?? null },
    },
    workflows: [active, workflow('wf_empty', [])],
    setActiveId: vi.fn(),
    updateActive: (patch: WorkflowPatch) => void (active = typeof patch === 'function' ? patch(active) : { ...active, ...patch }),
    isRunningRef: { current: !!opts.running },
    runWorkflow: vi.fn(async () => {}),
  };
  const handlers = rootEventHandlers(() => deps);
  return { deps, handlers, log, values: () => active.blocks.map((b) => b.value) };
}

describe('rootEventHandlers', () => {
  it('a captured point lands on the capturing block, rounded, keeping its button, and ends the capture', () => {
    const r = root({ capturing: 'b1' });
    r.handlers['capture-started']();
    expect(r.deps.capture.setIsCapturing).toHaveBeenLastCalledWith(true);
    r.handlers['coordinate-captured']({ x: 10.6, y: 20.4 });
    expect(r.values()).toEqual(['x:11,y:20,btn:right', 'x:3,y:4,btn:left']);
    expect(r.deps.capture.setIsCapturing).toHaveBeenLastCalledWith(false);
    expect(r.deps.capture.setCapturingBlockId).toHaveBeenLastCalledWith(null);
    expect(r.log).toEqual([
      ['좌표 캡처 시작', 'system'],
      ['좌표 캡처: 11, 20', 'success'],
    ]);
  });

  it('a point with no capturing block changes nothing; a cancel ends the capture', () => {
    const r = root();
    r.handlers['coordinate-captured']({ x: 5, y: 6 });
    expect(r.values()).toEqual(['x:1,y:2,btn:right', 'x:3,y:4,btn:left']);
    expect(r.deps.capture.setIsCapturing).not.toHaveBeenCalled();
    r.handlers['capture-cancelled']();
    expect(r.deps.capture.setIsCapturing).toHaveBeenLastCalledWith(false);
    expect(r.deps.capture.setCapturingBlockId).toHaveBeenLastCalledWith(null);
  });

  it.each<[string, 'schedule-fired' | 'hotkey-fired', { workflowId?: string; name?: string }, boolean, string, boolean]>([
    ['a schedule runs its workflow', 'schedule-fired', { workflowId: 'wf_1', name: 'Morning' }, false, '스케줄 실행: Morning', true],
    ['a hotkey runs its workflow, named from the list', 'hotkey-fired', { workflowId: 'wf_1' }, false, '단축키 실행: name of wf_1', true],
    ['nothing runs while a run is on', 'hotkey-fired', { workflowId: 'wf_1' }, true, '단축키 실행: name of wf_1', false],
    ['an empty workflow does not run', 'schedule-fired', { workflowId: 'wf_empty' }, false, '스케줄 실행: name of wf_empty', false],
    ['an unknown workflow does not run', 'schedule-fired', { workflowId: 'wf_gone' }, false, '스케줄 실행: wf_gone', false],
  ])('%s', (_, event, payload, running, line, runs) => {
    const r = root({ running });
    r.handlers[event](payload);
    expect(r.log).toEqual([[line, 'system']]);
    expect(r.deps.setActiveId).toHaveBeenCalledTimes(runs ? 1 : 0);
    expect(r.deps.runWorkflow).toHaveBeenCalledTimes(runs ? 1 : 0);
    if (runs) expect(r.deps.runWorkflow).toHaveBeenCalledWith(payload.workflowId);
  });
});
