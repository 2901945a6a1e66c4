// Loading and saving the workflow list: the native store inside the shell, a local-storage mirror.
import { isNativeShell, safeInvoke } from './shellBridge';
import { migrateWorkflowList, newWorkflowId, type Workflow } from './workflowGraph';

export const WORKFLOWS_MIRROR_KEY = 'brackwater-workflows';

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export async function loadWorkflowList(): Promise<Workflow[]> {
  let raw: unknown = [];
  if (isNativeShell()) {
    try {
      const answer = await safeInvoke('load_workflows');
      raw = Array.isArray(answer) ? answer : [];
    } catch (e) {
      console.error('load_workflows failed:', e);
      raw = [];
    }
  } else {
    try {
      raw = JSON.parse(storage()?.getItem(WORKFLOWS_MIRROR_KEY) ?? '[]');
    } catch {
      raw = [];
    }
  }
  return migrateWorkflowList(raw);
}

const finite = (v: number) => (Number.isFinite(v) ? v : 0);

// A non-finite coordinate would be written as null and refused by the store, failing every later save.
function withFinitePositions(list: Workflow[]): Workflow[] {
  return list.map((w) => {
    if (!Array.isArray(w.blocks) || w.blocks.every((b) => Number.isFinite(b.position?.x) && Number.isFinite(b.position?.y))) return w;
    return {
      ...w,
      blocks: w.blocks.map((b) =>
        Number.isFinite(b.position?.x) && Number.isFinite(b.position?.y)
          ? b
          : { ...b, position: { x: finite(b.position?.x as number), y: finite(b.position?.y as number) } },
      ),
    };
  });
}

/** Rejects when the native store refuses the list; the mirror is then left alone. */
export async function saveWorkflowList(list: Workflow[]): Promise<void> {
  const clean = withFinitePositions(list);
  if (isNativeShell()) await safeInvoke('save_workflows', { workflows: clean });
  try {
    storage()?.setItem(WORKFLOWS_MIRROR_KEY, JSON.stringify(clean));
  } catch {
    // storage full or disabled: the mirror is best effort
  }
}

export function createWorkflow(name = '새 워크플로우'): Workflow {
  return {
    id: newWorkflowId(),
    name,
    blocks: [],
    edges: [],
    schedule: { enabled: false, cron: '0 9 * * *' },
    updatedAt: Date.now(),
  };
}
