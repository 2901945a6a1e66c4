// Workflow records of the interface, ids, layout, load-time repair and the graph walks.

export interface WorkflowNodePosition {
  x: number;
  y: number;
}

export interface WorkflowBlock {
  id: string;
  type: string;
  title: string;
  value: string;
  position: WorkflowNodePosition;
  // Run-time marks: travel with every save, dropped by the native store.
  isSimulating?: boolean;
  hasRun?: boolean;
  lastError?: string | null;
  lastOutput?: string | null;
}

export interface WorkflowEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

export interface WorkflowSchedule {
  enabled: boolean;
  cron: string;
}

export interface WorkflowHotkey {
  enabled: boolean;
  modifiers: string[];
  key: string;
  code: string;
  scope?: string;
  appName?: string | null;
}

export interface Workflow {
  id: string;
  name: string;
  blocks: WorkflowBlock[];
  edges: WorkflowEdge[];
  // The native store writes absent optional fields as null.
  schedule: WorkflowSchedule | null;
  hotkey?: WorkflowHotkey | null;
  updatedAt: number;
}

export const NODE_SPACING_X = 220;
export const NODE_ORIGIN_X = 80;
export const NODE_ORIGIN_Y = 120;

function randomBase36(n: number): string {
  return Math.random().toString(36).slice(2, 2 + n);
}

export function newWorkflowId(): string {
  return `wf_${Date.now()}_${randomBase36(6)}`;
}

export function newBlockId(): string {
  return `b_${randomBase36(7)}`;
}

export function newEdgeId(length = 8): string {
  return `e_${randomBase36(length)}`;
}

export function defaultBlockPosition(index: number): WorkflowNodePosition {
  return { x: NODE_ORIGIN_X + NODE_SPACING_X * index, y: NODE_ORIGIN_Y };
}

export function positionRightOf(p: WorkflowNodePosition): WorkflowNodePosition {
  return { x: p.x + NODE_SPACING_X, y: p.y };
}

function hasPosition(b: { position?: unknown }): boolean {
  const p = b.position as { x?: unknown; y?: unknown } | null | undefined;
  // Non-finite counts as missing: it would be written as null and refused by the store.
  return !!p && typeof p === 'object' && Number.isFinite(p.x) && Number.isFinite(p.y);
}

export function migrateWorkflowGraph<W extends Workflow>(workflow: W): W {
  const rawBlocks = Array.isArray(workflow.blocks) ? workflow.blocks : [];
  const placed = rawBlocks.every(hasPosition);
  const blocks = placed ? rawBlocks : rawBlocks.map((b, i) => (hasPosition(b) ? b : { ...b, position: defaultBlockPosition(i) }));
  const ids = new Set(blocks.map((b) => b.id));
  const rawEdges: unknown[] = Array.isArray(workflow.edges) ? workflow.edges : [];
  let edges = rawEdges.filter(
    (e): e is WorkflowEdge =>
      !!e &&
      typeof e === 'object' &&
      ids.has((e as WorkflowEdge).source) &&
      ids.has((e as WorkflowEdge).target) &&
      (e as WorkflowEdge).source !== (e as WorkflowEdge).target,
  );
  if (edges.length === 0 && blocks.length >= 2) {
    edges = blocks.slice(1).map((b, i) => ({ id: newEdgeId(), source: blocks[i].id, target: b.id }));
  }
  // Nothing to repair: the same object, so that a long list is not held twice while it loads.
  if (blocks === workflow.blocks && edges.length === rawEdges.length && rawEdges === workflow.edges) return workflow;
  return { ...workflow, blocks, edges };
}

export function migrateWorkflowList(list: unknown): Workflow[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((w): w is Workflow => !!w && typeof w === 'object' && !Array.isArray(w))
    .map((w) => migrateWorkflowGraph(w));
}

export function parentIds(edges: WorkflowEdge[], id: string): string[] {
  return edges.filter((e) => e.target === id).map((e) => e.source);
}

export function childIds(edges: WorkflowEdge[], id: string): string[] {
  return edges.filter((e) => e.source === id).map((e) => e.target);
}

/** Breadth-first upward: nearest level first, each level in edge order. */
export function ancestorIds(edges: WorkflowEdge[], id: string): string[] {
  const seen = new Set<string>([id]);
  const result: string[] = [];
  let level = parentIds(edges, id);
  while (level.length) {
    const next: string[] = [];
    for (const p of level) {
      if (seen.has(p)) continue;
      seen.add(p);
      result.push(p);
      for (const pp of parentIds(edges, p)) if (!seen.has(pp)) next.push(pp);
    }
    level = next;
  }
  return result;
}

export function getAncestorBlocks<B extends { id: string }>(edges: WorkflowEdge[], blocks: B[], id: string): B[] {
  const byId = new Map(blocks.map((b) => [b.id, b] as const));
  return ancestorIds(edges, id)
    .map((a) => byId.get(a))
    .filter((b): b is B => b !== undefined);
}

function outgoing(edges: WorkflowEdge[]): Map<string, string[]> {
  const out = new Map<string, string[]>();
  for (const e of edges) {
    const list = out.get(e.source);
    if (list) list.push(e.target);
    else out.set(e.source, [e.target]);
  }
  return out;
}

/** True when `goal` is reachable from `start` along outgoing edges (start itself included). */
export function canReach(edges: WorkflowEdge[], goal: string, start: string): boolean {
  const out = outgoing(edges);
  const seen = new Set<string>();
  const stack = [start];
  while (stack.length) {
    const n = stack.pop()!;
    if (n === goal) return true;
    if (seen.has(n)) continue;
    seen.add(n);
    for (const c of out.get(n) ?? []) if (!seen.has(c)) stack.push(c);
  }
  return false;
}

/** Every block reachable from `id` along outgoing edges. */
export function descendantIds(edges: WorkflowEdge[], id: string): Set<string> {
  const out = outgoing(edges);
  const seen = new Set<string>();
  const stack = [...(out.get(id) ?? [])];
  while (stack.length) {
    const n = stack.pop()!;
    if (seen.has(n)) continue;
    seen.add(n);
    for (const c of out.get(n) ?? []) if (!seen.has(c)) stack.push(c);
  }
  return seen;
}

/** Only edges with both ends in `ids` count; a self-edge is a cycle. */
export function hasCycle(edges: WorkflowEdge[], ids: string[]): boolean {
  const inSet = new Set(ids);
  const out = outgoing(edges.filter((e) => inSet.has(e.source) && inSet.has(e.target)));
  const colour = new Map<string, 1 | 2>(); // 1 on the path, 2 finished
  for (const root of ids) {
    if (colour.has(root)) continue;
    // Iterative DFS so a long chain cannot overflow the stack.
    const stack: { id: string; i: number }[] = [{ id: root, i: 0 }];
    colour.set(root, 1);
    while (stack.length) {
      const top = stack[stack.length - 1];
      const kids = out.get(top.id) ?? [];
      if (top.i < kids.length) {
        const c = kids[top.i++];
        const col = colour.get(c);
        if (col === 1) return true;
        if (col === undefined) {
          colour.set(c, 1);
          stack.push({ id: c, i: 0 });
        }
      } else {
        colour.set(top.id, 2);
        stack.pop();
      }
    }
  }
  return false;
}

function coord(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

/** Top to bottom, then left to right; ties keep the array order. */
export function sortBlocksByPosition<B extends { position?: Partial<WorkflowNodePosition> | null }>(blocks: B[]): B[] {
  return blocks
    .map((b, i) => ({ b, i }))
    .sort((p, q) => {
      const dy = coord(p.b.position?.y) - coord(q.b.position?.y);
      if (dy) return dy;
      const dx = coord(p.b.position?.x) - coord(q.b.position?.x);
      if (dx) return dx;
      return p.i - q.i;
    })
    .map((p) => p.b);
}
