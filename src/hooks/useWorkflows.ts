import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import type { LogType } from '../lib/log';
import { createWorkflowStore } from './workflowStore';

export function useWorkflows({
  addLog,
  setShowNewModal,
}: {
  addLog: (text: string, type?: LogType) => void;
  setShowNewModal: (open: boolean) => void;
}) {
  // Callbacks through a ref: the store is made once and always reaches the latest ones.
  const refs = useRef({ addLog, setShowNewModal });
  refs.current = { addLog, setShowNewModal };
  const store = useMemo(
    () =>
      createWorkflowStore({
        addLog: (t, type) => refs.current.addLog(t, type),
        setShowNewModal: (o) => refs.current.setShowNewModal(o),
      }),
    [],
  );
  useEffect(() => {
    void store.start();
  }, [store]);
  const { workflows, activeId } = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  const active = useMemo(() => workflows.find((w) => w.id === activeId) ?? null, [workflows, activeId]);
  return {
    workflows,
    activeId,
    active,
    setActiveId: store.setActiveId,
    persist: store.persist,
    updateActive: store.updateActive,
    patchWorkflow: store.patchWorkflow,
    handleNewBlank: store.handleNewBlank,
    handleNewPreset: store.handleNewPreset,
    handleDelete: store.handleDelete,
    addBlock: store.addBlock,
    toggleWorkflowSchedule: store.toggleWorkflowSchedule,
    store,
  };
}
