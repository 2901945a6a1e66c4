// Pure parts of the canvas: what it draws from a workflow, what it holds beside it, which connections it accepts.
import type { Edge, EdgeChange, Node, NodeChange, NodeHandle, XYPosition } from '@xyflow/react';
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

// The drawn block (WorkflowNode): 148 to 180 wide, a 48-high header and, for a type with named outputs, a
// 20-high row per output and 4 below them; the 10 × 10 handles sit on the edges, centred on the block or on
// their output row.
const NODE_MIN_WIDTH = 148;
const NODE_MAX_WIDTH = 180;
const HEADER_HEIGHT = 48;
const OUTPUT_ROW_HEIGHT = 20;
const OUTPUT_ROWS_BOTTOM = 4;

/** The named outputs of a block type (none: one plain output), as the block modules declare them. */
export type OutputsOf = (type: string) => readonly string[];
const ONE_OUTPUT: OutputsOf = () => [];

/**
 * Where a block not yet drawn will be and where its handles will sit, so that the canvas can leave it out
 * of the page until it comes into view; once drawn, its measured box replaces these.
 */
export function estimatedNodeBox(
  b: Pick<CanvasBlock, 'title'>,
  outputs: readonly string[],
): { initialWidth: number; initialHeight: number; handles: NodeHandle[] } {
  const width = textWidthUnits(b.title) > 12 ? NODE_MAX_WIDTH : NODE_MIN_WIDTH;
  const height = outputs.length ? HEADER_HEIGHT + outputs.length * OUTPUT_ROW_HEIGHT + OUTPUT_ROWS_BOTTOM : HEADER_HEIGHT;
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
  const sources = outputs.length
    ? outputs.map((id, row) => handle('source', HEADER_HEIGHT + row * OUTPUT_ROW_HEIGHT + OUTPUT_ROW_HEIGHT / 2 - 5, id))
    : [handle('source', height / 2 - 5)];
  const handles = [handle('target', height / 2 - 5), ...sources];
  return { initialWidth: width, initialHeight: height, handles };
}

/**
 * What the canvas holds beside the workflow: the selection and, during a drag, where the dragged blocks
 * are; the workflow itself stays its owner's one list.
 */
export interface CanvasView {
  selectedNodes: ReadonlySet<string>;
  selectedEdges: ReadonlySet<string>;
  /** Empty outside a drag: a drag is written to the workflow once, when it stops. */
  moving: ReadonlyMap<string, XYPosition>;
}

export const EMPTY_VIEW: CanvasView = { selectedNodes: new Set(), selectedEdges: new Set(), moving: new Map() };

/** The sizes React Flow measured, by block id. */
export type MeasuredSizes = ReadonlyMap<string, { width: number; height: number }>;

export type CanvasViewAction =
  | { type: 'nodes'; changes: readonly NodeChange[] }
  | { type: 'edges'; changes: readonly EdgeChange[] }
  | { type: 'select'; nodes: Iterable<string>; edges: Iterable<string> }
  | { type: 'dropMoves' };

function toggled(set: ReadonlySet<string>, changes: readonly { id: string; selected: boolean }[]): ReadonlySet<string> {
  if (changes.every((c) => set.has(c.id) === c.selected)) return set;
  const next = new Set(set);
  for (const c of changes) {
    if (c.selected) next.add(c.id);
    else next.delete(c.id);
  }
  return next;
}

/**
 * React Flow's changes applied to what the canvas holds; an unchanged view is returned as it was. A measured
 * size is not part of the view: React Flow keeps it for a node object it already has (`noteMeasured`).
 */
export function canvasViewReducer(view: CanvasView, action: CanvasViewAction): CanvasView {
  switch (action.type) {
    case 'nodes': {
      const selects = action.changes.flatMap((c) => (c.type === 'select' ? [c] : []));
      const selectedNodes = selects.length ? toggled(view.selectedNodes, selects) : view.selectedNodes;
      let moving = view.moving;
      for (const c of action.changes) {
        if (c.type !== 'position' || !c.position) continue;
        if (moving === view.moving) moving = new Map(moving);
        (moving as Map<string, XYPosition>).set(c.id, { x: c.position.x, y: c.position.y });
      }
      if (selectedNodes === view.selectedNodes && moving === view.moving) return view;
      return { ...view, selectedNodes, moving };
    }
    case 'edges': {
      const selects = action.changes.flatMap((c) => (c.type === 'select' ? [c] : c.type === 'remove' ? [{ id: c.id, selected: false }] : []));
      const selectedEdges = toggled(view.selectedEdges, selects);
      return selectedEdges === view.selectedEdges ? view : { ...view, selectedEdges };
    }
    case 'select':
      return { ...view, selectedNodes: new Set(action.nodes), selectedEdges: new Set(action.edges) };
    case 'dropMoves':
      return view.moving.size === 0 ? view : { ...view, moving: new Map() };
  }
}

/** Writes the sizes in React Flow's changes into `sizes`. */
export function noteMeasured(sizes: Map<string, { width: number; height: number }>, changes: readonly NodeChange[]): void {
  for (const c of changes) if (c.type === 'dimensions' && c.dimensions) sizes.set(c.id, { width: c.dimensions.width, height: c.dimensions.height });
}

/**
 * A node drawn with no size of its own (the first block, before it was measured). React Flow keeps the
 * measured size on its own copy, but the minimap reads the node object and leaves such a node out, so it is
 * drawn anew with its size once that is known.
 */
export function unsized(n: WorkflowCanvasNode): boolean {
  return n.initialWidth === undefined && n.measured === undefined;
}

function sameNode(
  n: WorkflowCanvasNode,
  b: CanvasBlock,
  first: boolean,
  want: Pick<WorkflowCanvasNode, 'position' | 'selected'>,
  isRunning: boolean,
  sizes: MeasuredSizes,
): boolean {
  const d = n.data;
  return (
    !(unsized(n) && sizes.has(b.id)) &&
    d.title === b.title &&
    d.blockType === b.type &&
    d.hasRun === !!b.hasRun &&
    d.lastError === (b.lastError ?? null) &&
    d.isRunning === isRunning &&
    n.selected === want.selected &&
    n.position.x === want.position.x &&
    n.position.y === want.position.y &&
    first === !('initialWidth' in n)
  );
}

/**
 * The blocks as React Flow nodes. A node whose drawing did not change is the previous object (a value edit
 * redraws nothing), and React Flow keeps what it measured of it; a node drawn anew carries its measured size
 * in place of the estimated box, so that React Flow does not hide it to measure it again.
 */
export function canvasNodes(
  blocks: readonly CanvasBlock[],
  view: Pick<CanvasView, 'selectedNodes' | 'moving'>,
  runningId: string | null,
  previous: ReadonlyMap<string, WorkflowCanvasNode> = new Map(),
  sizes: MeasuredSizes = new Map(),
  outputsOf: OutputsOf = ONE_OUTPUT,
): WorkflowCanvasNode[] {
  return blocks.map((b, i) => {
    // The first block is drawn at once wherever it is: React Flow fits the view once it has measured a block.
    const first = i === 0;
    const isRunning = runningId != null && b.id === runningId;
    const moved = view.moving.get(b.id);
    const want = {
      position: moved ?? { x: b.position?.x ?? 0, y: b.position?.y ?? 0 },
      selected: view.selectedNodes.has(b.id),
    };
    const old = previous.get(b.id);
    if (old && sameNode(old, b, first, want, isRunning, sizes)) return old;
    const measured = sizes.get(b.id);
    let box: Partial<ReturnType<typeof estimatedNodeBox>> = first ? {} : estimatedNodeBox(b, outputsOf(b.type));
    if (measured && box.handles) {
      const { handles: _estimated, ...rest } = box;
      box = rest;
    }
    return {
      id: b.id,
      type: 'workflow' as const,
      position: want.position,
      ...box,
      selected: want.selected,
      ...(measured ? { measured } : {}),
      data: {
        title: b.title,
        blockType: b.type,
        hasRun: !!b.hasRun,
        lastError: b.lastError ?? null,
        isRunning,
      },
    };
  });
}

function canvasEdge(e: CanvasEdgeIn, selected: boolean): Edge {
  const color = edgeColor(e.sourceHandle);
  const branch = e.sourceHandle === 'true' || e.sourceHandle === 'false';
  const edge: Edge = {
    id: e.id,
    source: e.source,
    target: e.target,
    selectable: true,
    focusable: true,
    selected,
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
}

/** The edges as React Flow edges; an edge whose drawing did not change is the previous object. */
export function canvasEdges(edges: readonly CanvasEdgeIn[], selected: ReadonlySet<string>, previous: ReadonlyMap<string, Edge> = new Map()): Edge[] {
  return edges.map((e) => {
    const old = previous.get(e.id);
    const sel = selected.has(e.id);
    if (
      old &&
      old.selected === sel &&
      old.source === e.source &&
      old.target === e.target &&
      (old.sourceHandle ?? null) === (e.sourceHandle ?? null) &&
      (old.targetHandle ?? null) === (e.targetHandle ?? null)
    )
      return old;
    return canvasEdge(e, sel);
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
