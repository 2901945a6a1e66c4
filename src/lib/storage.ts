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

// The list's read that the page starts before its interface has loaded; the first load takes it.
let earlyLoad: Promise<unknown> | null = null;

export function startWorkflowListLoad(): void {
  if (earlyLoad || !isNativeShell()) return;
  earlyLoad = safeInvoke('load_workflows');
  // Its failure is reported by the load that takes it.
  earlyLoad.catch(() => {});
}

export async function loadWorkflowList(): Promise<Workflow[]> {
  let raw: unknown = [];
  if (isNativeShell()) {
    const started = earlyLoad;
    earlyLoad = null;
    try {
      const answer = await (started ?? safeInvoke('load_workflows'));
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
function withFinitePositions(w: Workflow): Workflow {
  if (!Array.isArray(w.blocks) || w.blocks.every((b) => Number.isFinite(b.position?.x) && Number.isFinite(b.position?.y))) return w;
  return {
    ...w,
    blocks: w.blocks.map((b) =>
      Number.isFinite(b.position?.x) && Number.isFinite(b.position?.y)
        ? b
        : { ...b, position: { x: finite(b.position?.x as number), y: finite(b.position?.y as number) } },
    ),
  };
}

const ANY_SURROGATE = /[\uD800-\uDFFF]/;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * The value with every lone UTF-16 surrogate in its texts (keys too) replaced by U+FFFD; untouched parts
 * are the same objects. The store refuses text that is no UTF-8, and with it every later save.
 */
export function withWellFormedTexts<T>(value: T): T {
  if (typeof value === 'string') return (ANY_SURROGATE.test(value) ? value.replace(LONE_SURROGATE, '\uFFFD') : value) as T;
  if (Array.isArray(value)) {
    let out: unknown[] | null = null;
    value.forEach((item, i) => {
      const next = withWellFormedTexts(item);
      if (next !== item) (out ??= value.slice())[i] = next;
    });
    return (out ?? value) as T;
  }
  if (value && typeof value === 'object') {
    const entries = Object.entries(value);
    const next = entries.map(([k, v]) => [withWellFormedTexts(k), withWellFormedTexts(v)] as const);
    return next.some(([k, v], i) => k !== entries[i][0] || v !== entries[i][1]) ? (Object.fromEntries(next) as T) : value;
  }
  return value;
}

// Each workflow's text as it was last sent, by the object. An edit replaces one workflow in the list and
// keeps the others as the same objects (nothing changes a workflow in place), so a save encodes only
// what changed and joins the rest from here.
const encoded = new WeakMap<Workflow, string>();

// JSON.stringify writes a lone surrogate as an escape; a text without one needs no walk through its values.
const ESCAPED_SURROGATE = /\\u[dD][89a-fA-F]/;

function workflowText(w: Workflow): string {
  let text = encoded.get(w);
  if (text === undefined) {
    const safe = withFinitePositions(w);
    text = JSON.stringify(safe) ?? 'null';
    if (ESCAPED_SURROGATE.test(text)) text = JSON.stringify(withWellFormedTexts(safe)) ?? 'null';
    encoded.set(w, text);
  }
  return text;
}

/**
 * Encodes the workflows of a list a slice at a time, with the page free between slices, so that the first
 * save after a load need not encode them all.
 */
export function warmWorkflowTexts(list: readonly Workflow[], sliceMs = 8): Promise<void> {
  let i = 0;
  return new Promise((done) => {
    const step = () => {
      const end = performance.now() + sliceMs;
      // at least one a slice, however short the slice
      for (let first = true; i < list.length && (first || performance.now() < end); first = false) workflowText(list[i++]);
      if (i < list.length) setTimeout(step, 0);
      else done();
    };
    setTimeout(step, 0);
  });
}

/** The list as JSON text, as JSON.stringify would give it once the texts and coordinates are made safe. */
export function workflowListText(list: readonly Workflow[]): string {
  return `[${list.map(workflowText).join(',')}]`;
}

/** Rejects when the native store refuses the list; the mirror is then left alone. */
export async function saveWorkflowList(list: Workflow[]): Promise<void> {
  const text = workflowListText(list);
  // Sent as text: the transport then copies one string instead of encoding the whole list again.
  if (isNativeShell()) await safeInvoke('save_workflows', { workflowsJson: text });
  try {
    storage()?.setItem(WORKFLOWS_MIRROR_KEY, text);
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
