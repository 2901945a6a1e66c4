// The graph clipboard: copied blocks and their inner edges as JSON text in the system clipboard.
import { newBlockId, newEdgeId } from './workflowGraph';

export interface Position {
  x: number;
  y: number;
}

export interface ClipboardNode {
  id: string;
  type: string;
  title: string;
  value: string;
  position: Position;
}

export interface ClipboardEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle: string | null;
  targetHandle: string | null;
}

export interface ClipboardPayload {
  larkspurClipboard: number;
  nodes: ClipboardNode[];
  edges: ClipboardEdge[];
}

interface BlockIn {
  id: string;
  type: string;
  title: string;
  value: string;
  position?: { x?: unknown; y?: unknown } | null;
}

interface EdgeIn {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

/** A coordinate that can be stored: anything not a finite number becomes 0. */
export function finiteCoord(v: unknown): number {
  const n = typeof v === 'number' ? v : v == null ? 0 : Number(v);
  return Number.isFinite(n) ? n : 0;
}

/** Pretty JSON of the given blocks (in the given order) and the edges between them. */
export function buildClipboardPayload(blocks: readonly BlockIn[], edges: readonly EdgeIn[]): string {
  const ids = new Set(blocks.map((b) => b.id));
  const payload: ClipboardPayload = {
    larkspurClipboard: 1,
    nodes: blocks.map((b) => ({
      id: b.id,
      type: b.type,
      title: b.title,
      value: b.value,
      position: { x: finiteCoord(b.position?.x), y: finiteCoord(b.position?.y) },
    })),
    edges: edges
      .filter((e) => ids.has(e.source) && ids.has(e.target))
      .map((e) => ({
        id: e.id,
        source: e.source,
        target: e.target,
        sourceHandle: e.sourceHandle ?? null,
        targetHandle: e.targetHandle ?? null,
      })),
  };
  return JSON.stringify(payload, null, 2);
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function text(v: unknown): string {
  return v == null ? '' : String(v);
}

function handle(v: unknown): string | null {
  return v == null ? null : String(v);
}

/** The payload in `raw`, or null when it is not one (any text may sit in the clipboard). */
export function parseClipboardPayload(raw: string): ClipboardPayload | null {
  let data: unknown;
  try {
    data = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isRecord(data)) return null;
  const list = data.nodes !== undefined ? data.nodes : data.blocks;
  if (!Array.isArray(list) || list.length === 0) return null;
  const edgeList = data.edges;
  if (edgeList != null && !Array.isArray(edgeList)) return null;
  if (!list.every(isRecord)) return null;
  if (edgeList && !edgeList.every(isRecord)) return null;

  const version = typeof data.larkspurClipboard === 'number' ? data.larkspurClipboard : 1;
  const nodes: ClipboardNode[] = list.map((n) => {
    const pos = isRecord(n.position) ? n.position : {};
    const title = n.title != null && n.title !== '' ? n.title : n.type != null && n.type !== '' ? n.type : '블록';
    return {
      id: text(n.id),
      type: text(n.type),
      title: String(title),
      value: text(n.value),
      position: { x: finiteCoord(pos.x), y: finiteCoord(pos.y) },
    };
  });
  const edges: ClipboardEdge[] = (edgeList ?? []).map((e: Record<string, unknown>) => ({
    id: e.id != null ? String(e.id) : newEdgeId(),
    source: text(e.source),
    target: text(e.target),
    sourceHandle: handle(e.sourceHandle),
    targetHandle: handle(e.targetHandle),
  }));
  return { larkspurClipboard: version, nodes, edges };
}

export interface PastedBlock {
  id: string;
  type: string;
  title: string;
  value: string;
  position: Position;
}

/**
 * Fresh ids for every pasted block and inner edge, positions moved by the offset. An edge from a block to
 * itself is dropped, as loading drops it: it would keep the workflow from running.
 */
export function remapPastedGraph(
  payload: ClipboardPayload,
  offset: Position = { x: 40, y: 40 },
): { blocks: PastedBlock[]; edges: ClipboardEdge[] } {
  const idMap = new Map<string, string>();
  const blocks = payload.nodes.map((n) => {
    const id = newBlockId();
    idMap.set(n.id, id); // the later of two equal old ids wins
    return {
      id,
      type: n.type,
      title: n.title,
      value: n.value,
      position: { x: finiteCoord(n.position.x + offset.x), y: finiteCoord(n.position.y + offset.y) },
    };
  });
  const edges = payload.edges
    .filter((e) => idMap.has(e.source) && idMap.has(e.target) && idMap.get(e.source) !== idMap.get(e.target))
    .map((e) => ({
      id: newEdgeId(),
      source: idMap.get(e.source)!,
      target: idMap.get(e.target)!,
      sourceHandle: e.sourceHandle ?? null,
      targetHandle: e.targetHandle ?? null,
    }));
  return { blocks, edges };
}
