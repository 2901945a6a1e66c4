import { useMemo, useRef, useState } from 'react';
import { executeBlock } from '../blocks/registry';
import type { LogType } from '../lib/log';
import { createWorkflowRunner, type RunnerProps } from '../lib/workflowRun';
import type { Workflow } from '../lib/workflowGraph';

type Patch = Partial<Workflow> | ((w: Workflow) => Workflow);

export interface UseWorkflowRunnerArgs {
  active: Workflow | null;
  activeId: string | null;
  workflows: Workflow[];
  permissions: { accessibility: boolean };
  setShowSettings: (open: boolean) => void;
  updateActive: (patch: Patch) => void;
  patchWorkflow: (id: string, patch: Patch) => void;
  /** Refreshes the permission state; an answer carrying `accessibility` is used as the latest grant. */
  checkRealPermissions: () => Promise<unknown>;
  addLog: (text: string, type?: LogType) => void;
}

export function useWorkflowRunner(args: UseWorkflowRunnerArgs) {
  const [isRunning, setIsRunning] = useState(false);
  const [activeRunningBlockId, setActiveRunningBlockId] = useState<string | null>(null);
  const [testingBlockId, setTestingBlockId] = useState<string | null>(null);
  const latest = useRef<RunnerProps>(null as unknown as RunnerProps);
  latest.current = {
    active: args.active,
    workflows: args.workflows,
    permissions: args.permissions,
    setShowSettings: args.setShowSettings,
    patchWorkflow: args.patchWorkflow,
    checkRealPermissions: args.checkRealPermissions,
    addLog: (text, type) => args.addLog(text, type),
  };
  const runner = useMemo(
    () =>
      createWorkflowRunner({
        props: () => latest.current,
        setIsRunning,
        setActiveRunningBlockId,
        setTestingBlockId,
        execute: executeBlock,
      }),
    [],
  );
  return {
    isRunning,
    isRunningRef: runner.isRunningRef,
    activeRunningBlockId,
    testingBlockId,
    runWorkflow: runner.runWorkflow,
    testBlock: runner.testBlock,
    stopWorkflow: runner.stopWorkflow,
  };
}
