import { useRef, useState, type RefObject } from 'react';
import { parseMouseClickParams, serializeMouseClickParams } from '../blocks/mouse_click/model';
import type { AddLog } from '../lib/log';
import type { Workflow } from '../lib/workflowGraph';
import type { useCapture } from './useCapture';
import { useNativeEvents, type NativeEventHandlers, type WorkflowFiredPayload } from './useNativeEvents';
import type { WorkflowPatch } from './workflowStore';

export interface RootEventDeps {
  addLog: AddLog;
  capture: Pick<ReturnType<typeof useCapture>, 'setIsCapturing' | 'setCapturingBlockId' | 'capturingBlockIdRef'>;
  workflows: Workflow[];
  setActiveId: (id: string | null) => void;
  updateActive: (patch: WorkflowPatch) => void;
  isRunningRef: RefObject<boolean>;
  runWorkflow: (workflowId?: string) => Promise<void>;
}

/**
 * What the root does on each native event: the coordinate capture's three, and a schedule or hotkey
 * firing, which opens and runs its workflow unless one is running. Built once; every handler reads
 * the latest state through `deps`.
 */
export function rootEventHandlers(deps: () => RootEventDeps): NativeEventHandlers {
  const endCapture = () => {
    const { capture } = deps();
    capture.setIsCapturing(false);
    capture.setCapturingBlockId(null);
  };
  const fired = (label: string) => (p: WorkflowFiredPayload) => {
    const { addLog, workflows, isRunningRef, setActiveId, runWorkflow } = deps();
    const id = p?.workflowId ?? '';
    const wf = workflows.find((w) => w.id === id);
    addLog(`${label}: ${p?.name || wf?.name || id}`, 'system');
    if (!wf || wf.blocks.length === 0 || isRunningRef.current) return;
    setActiveId(wf.id);
    void runWorkflow(wf.id);
  };
  return {
    'capture-started': () => {
      const { capture, addLog } = deps();
      capture.setIsCapturing(true);
      addLog('좌표 캡처 시작', 'system');
    },
    'coordinate-captured': (p) => {
      const { capture, updateActive, addLog } = deps();
      const blockId = capture.capturingBlockIdRef.current;
      if (!blockId) return;
      const x = Math.round(Number(p?.x) || 0);
      const y = Math.round(Number(p?.y) || 0);
      updateActive((w) => ({
        ...w,
        blocks: w.blocks.map((b) =>
          b.id === blockId ? { ...b, value: serializeMouseClickParams({ x, y, btn: parseMouseClickParams(b.value).btn }) } : b,
        ),
      }));
      endCapture();
      addLog(`좌표 캡처: ${x}, ${y}`, 'success');
    },
    'capture-cancelled': endCapture,
    'schedule-fired': fired('스케줄 실행'),
    'hotkey-fired': fired('단축키 실행'),
  };
}

/** Registers the root's native events once; the handlers reach the state of the latest render. */
export function useRootEvents(deps: RootEventDeps) {
  const latest = useRef(deps);
  latest.current = deps;
  const [handlers] = useState(() => ({ current: rootEventHandlers(() => latest.current) }));
  useNativeEvents(handlers);
}
