// Pure parts of the canvas: what it draws from a workflow, when it redraws, which connections it accepts.
import type { Edge, Node, NodeHandle } from '@xyflow/react';
import { canReach, newEdgeId, type WorkflowBlock, type WorkflowEdge } from './workflowGraph';
import { finiteCoord } from './workflowClipboard';

export type CanvasBlock = WorkflowBlock;
export type CanvasEdgeIn = WorkflowEdge;

export interface WorkflowNodeData extends Record<string, unknown> {
  title: string;
  blockType: string;
  hasRun: boolean;
  lastError: string | null;
  isRunning: boolean;
}

export type WorkflowCanvasNode = Node<WorkflowNodeData, 'workflow'>;

export const HANDLE_COLORS = { true: '#28c840', false: '#ff6961', other: '#636366' } as const;

export function edgeColor(sourceHandle: string | null | undefined): string {
  if (sourceHandle === 'true') return HANDLE_COLORS.true;
  if (sourceHandle === 'false') return HANDLE_COLORS.false;
  return HANDLE_COLORS.other;
}

/** Changes of this text (and only these) rebuild the canvas's own lists: a value edit does not. */
export function graphSignature(blocks: readonly CanvasBlock[], edges: readonly CanvasEdgeIn[], runId: string | null): string {
  return JSON.stringify({
    ids: blocks.map((b) => b.id),
    run: runId ?? null,
    meta: blocks.map((b) => [b.title, !!b.hasRun, b.lastError ?? null, b.position?.x ?? 0, b.position?.y ?? 0]),
    e: edges.map((e) => [e.id, e.source, e.target, e.sourceHandle ?? '']),
  });
}

export interface ConnectionIn {
  source: string | null | undefined;
  target: string | null | undefined;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

/** The edge a finished connection adds, or null when it is refused (missing end, self, duplicate, cycle). */
export function connectionDecision(edges: readonly CanvasEdgeIn[], conn: ConnectionIn): CanvasEdgeIn | null {
  const { source, target } = conn;
  if (!source || !target || source === target) return null;
  // handles are not compared: both outputs of a condition cannot lead to the same block
  if (edges.some((e) => e.source === source && e.target === target)) return null;
  if (canReach(edges as WorkflowEdge[], source, target)) return null;
  return {
    id: newEdgeId(),
    source,
    target,
    sourceHandle: conn.sourceHandle ?? null,
    targetHandle: conn.targetHandle ?? null,
  };
}

/** Width of a text in narrow-character units: wide (CJK and similar) characters count twice. */
export function textWidthUnits(text: string): number {
  let n = 0;
  for (const ch of text) n += (ch.codePointAt(0) ?? 0) >= 0x1100 ? 2 : 1;
  return n;
}

// The drawn block (WorkflowNode): 148 to 180 wide, 48 high, 92 for a condition with its two outputs; the
// 10 × 10 handles sit on the edges, centred on the block or on their output row.
const NODE_MIN_WIDTH = 148;
const NODE_MAX_WIDTH = 180;

/**
 * Where a block not yet drawn will be and where its handles will sit, so that the canvas can leave it out
 * of the page until it comes into view; once drawn, its measured box replaces these.
 */
export function estimatedNodeBox(b: Pick<CanvasBlock, 'type' | 'title'>): { initialWidth: number; initialHeight: number; handles: NodeHandle[] } {
  const width = textWidthUnits(b.title) > 12 ? NODE_MAX_WIDTH : NODE_MIN_WIDTH;
  const isIf = b.type === 'if';
  const height = isIf ? 92 : 48;
  const handle = (type: 'source' | 'target', y: number, id: string | null = null): NodeHandle => ({
    id,
    type,
    // Position.Right and Position.Left, without loading React Flow for them
    position: (type === 'source' ? 'right' : 'left') as NodeHandle['position'],
    x: type === 'source' ? width - 5 : -5,
    y,
    width: 10,
    height: 10,
  });
  const handles = isIf
    ? [handle('target', height / 2 - 5), handle('source', 53, 'true'), handle('source', 73, 'false')]
    : [handle('target', height / 2 - 5), handle('source', height / 2 - 5)];
  return { initialWidth: width, initialHeight: height, handles };
}

export function buildCanvasNodes(
  blocks: readonly CanvasBlock[],
  selected: ReadonlySet<string>,
  runningId: string | null,
): WorkflowCanvasNode[] {
  // The first block is drawn at once wherever it is: React Flow fits the view once it has measured a block.
  return blocks.map((b, i) => ({
    id: b.id,
    type: 'workflow' as const,
    position: { x: b.position?.x ?? 0, y: b.position?.y ?? 0 },
    ...(i > 0 ? estimatedNodeBox(b) : {}),
    selected: selected.has(b.id),
    data: {
      title: b.title,
      blockType: b.type,
      hasRun: !!b.hasRun,
      lastError: b.lastError ?? null,
      isRunning: runningId != null && b.id === runningId,
    },
  }));
}

export function buildCanvasEdges(edges: readonly CanvasEdgeIn[], selected: ReadonlySet<string>): Edge[] {
  return edges.map((e) => {
    const color = edgeColor(e.sourceHandle);
    const branch = e.sourceHandle === 'true' || e.sourceHandle === 'false';
    const edge: Edge = {
      id: e.id,
      source: e.source,
      target: e.target,
      selectable: true,
      focusable: true,
      selected: selected.has(e.id),
      interactionWidth: 28,
      style: { stroke: color, strokeWidth: 2 },
    };
    if (e.sourceHandle != null) edge.sourceHandle = e.sourceHandle;
    if (e.targetHandle != null) edge.targetHandle = e.targetHandle;
    if (branch) {
      edge.type = 'branch';
      edge.label = e.sourceHandle!;
      edge.labelStyle = { fill: color, fontSize: 9, fontWeight: 600 };
      edge.labelBgStyle = { fill: '#1a1a1d', fillOpacity: 0.85 };
    }
    return edge;
  });
}

/** The blocks with the moved positions written in, unrounded; a non-finite coordinate is stored as 0. */
export function applyMovedPositions<B extends CanvasBlock>(
  blocks: readonly B[],
  moved: readonly { id: string; position: { x: number; y: number } }[],
): B[] {
  const byId = new Map(moved.map((m) => [m.id, m.position]));
  return blocks.map((b) => {
    const p = byId.get(b.id);
    return p ? { ...b, position: { x: finiteCoord(p.x), y: finiteCoord(p.y) } } : b;
  });
}

/** Removing blocks takes every edge that touches them along. */
export function removeBlocks<B extends CanvasBlock, E extends CanvasEdgeIn>(
  blocks: readonly B[],
  edges: readonly E[],
  ids: ReadonlySet<string>,
): { blocks: B[]; edges: E[] } {
  return {
    blocks: blocks.filter((b) => !ids.has(b.id)),
    edges: edges.filter((e) => !ids.has(e.source) && !ids.has(e.target)),
  };
}
