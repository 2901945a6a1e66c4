// The canvas's graph: the owner's blocks and edges drawn as React Flow nodes and edges, React Flow's changes
// applied to the selection, sizes and drag the canvas holds beside them, and every edit handed to the owner.
import { useCallback, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { Connection, Edge, EdgeChange, Node, NodeChange } from '@xyflow/react';
import { outputHandlesOf } from '../blocks/registry';
import {
  applyMovedPositions,
  canvasEdges,
  canvasNodes,
  canvasViewReducer,
  connectionDecision,
  EMPTY_VIEW,
  noteMeasured,
  removeBlocks,
  unsized,
  type WorkflowCanvasNode,
} from '../lib/canvasGraph';
import { buildClipboardPayload, parseClipboardPayload, remapPastedGraph } from '../lib/workflowClipboard';
import type { WorkflowBlock, WorkflowEdge } from '../lib/workflowGraph';

export interface CanvasGraph {
  blocks: WorkflowBlock[];
  edges: WorkflowEdge[];
}

export function useCanvasGraph(graph: CanvasGraph, activeRunningId: string | null, onChange: (next: CanvasGraph) => void) {
  const { blocks, edges } = graph;

  // Handlers work on the latest graph: the owner's, or the one just handed to it when the owner has not
  // drawn it yet (a second edit in the same tick, or a paste that resolves later).
  const latest = useRef<CanvasGraph>({ blocks, edges });
  const owner = useRef(onChange);
  useLayoutEffect(() => {
    latest.current = { blocks, edges };
  }, [blocks, edges]);
  useLayoutEffect(() => {
    owner.current = onChange;
  }, [onChange]);
  const commit = useCallback((next: CanvasGraph) => {
    latest.current = next;
    owner.current(next);
  }, []);

  const [view, dispatch] = useReducer(canvasViewReducer, EMPTY_VIEW);
  // The objects drawn last time, so that what did not change keeps its object (and React Flow its work).
  const [drawn] = useState(() => ({ nodes: new Map<string, WorkflowCanvasNode>(), edges: new Map<string, Edge>() }));
  // Sizes React Flow measured: written as they come, read when a node is drawn anew. A measurement alone
  // redraws nothing, because React Flow already holds it for the node object it measured.
  const [sizes] = useState(() => new Map<string, { width: number; height: number }>());
  const { selectedNodes: nodeSelection, selectedEdges: edgeSelection, moving } = view;
  // Counts the measurements that give a block drawn without a size its size (see `unsized`).
  const [sized, noteSized] = useReducer((n: number) => n + 1, 0);
  const nodes = useMemo(() => {
    const list = canvasNodes(blocks, { selectedNodes: nodeSelection, moving }, activeRunningId, drawn.nodes, sizes, outputHandlesOf);
    drawn.nodes = new Map(list.map((n) => [n.id, n]));
    return list;
  }, [blocks, nodeSelection, moving, activeRunningId, drawn, sizes, sized]);
  const drawnEdges = useMemo(() => {
    const list = canvasEdges(edges, edgeSelection, drawn.edges);
    drawn.edges = new Map(list.map((e) => [e.id, e]));
    return list;
  }, [edges, edgeSelection, drawn]);

  // Only what still exists counts as selected.
  const selectedNodes = useMemo(() => blocks.filter((b) => nodeSelection.has(b.id)).map((b) => b.id), [blocks, nodeSelection]);
  const selectedEdges = useMemo(() => edges.filter((e) => edgeSelection.has(e.id)).map((e) => e.id), [edges, edgeSelection]);

  const onNodesChange = useCallback(
    (changes: NodeChange[]) => {
      noteMeasured(sizes, changes);
      dispatch({ type: 'nodes', changes });
      if (changes.some((c) => c.type === 'dimensions' && c.dimensions && drawn.nodes.get(c.id) && unsized(drawn.nodes.get(c.id)!))) noteSized();
    },
    [sizes, drawn],
  );

  const onEdgesChange = useCallback(
    (changes: EdgeChange[]) => {
      dispatch({ type: 'edges', changes });
      const removed = new Set(changes.filter((c) => c.type === 'remove').map((c) => c.id));
      if (removed.size) commit({ blocks: latest.current.blocks, edges: latest.current.edges.filter((e) => !removed.has(e.id)) });
    },
    [commit],
  );

  const onConnect = useCallback(
    (conn: Connection) => {
      const edge = connectionDecision(latest.current.edges, conn);
      if (edge) commit({ blocks: latest.current.blocks, edges: [...latest.current.edges, edge] });
    },
    [commit],
  );

  // A drag is written once, when it stops; the positions it showed meanwhile are dropped in the same update.
  const commitMoves = useCallback(
    (moved: Node[]) => {
      const { blocks: now, edges: nowEdges } = latest.current;
      const current = new Map(now.map((b) => [b.id, b.position]));
      const changed = moved.filter((n) => {
        const p = current.get(n.id);
        return p && (p.x !== n.position.x || p.y !== n.position.y);
      });
      if (changed.length) commit({ blocks: applyMovedPositions(now, changed.map((n) => ({ id: n.id, position: n.position }))), edges: nowEdges });
      dispatch({ type: 'dropMoves' });
    },
    [commit],
  );
  const onNodeDragStop = useCallback((_e: unknown, _node: Node, moved: Node[]) => commitMoves(moved), [commitMoves]);
  const onSelectionDragStop = useCallback((_e: unknown, moved: Node[]) => commitMoves(moved), [commitMoves]);

  const selectAll = useCallback(() => dispatch({ type: 'select', nodes: latest.current.blocks.map((b) => b.id), edges: selectedEdges }), [selectedEdges]);

  const copy = useCallback(() => {
    const chosen = new Set(selectedNodes);
    const picked = latest.current.blocks.filter((b) => chosen.has(b.id));
    if (picked.length === 0) return;
    navigator.clipboard?.writeText(buildClipboardPayload(picked, latest.current.edges)).catch(() => {});
  }, [selectedNodes]);

  const paste = useCallback(async () => {
    let text: string;
    try {
      text = await navigator.clipboard.readText();
    } catch {
      return; // a refused read changes nothing
    }
    const payload = parseClipboardPayload(text);
    if (!payload) return;
    const pasted = remapPastedGraph(payload);
    dispatch({ type: 'select', nodes: pasted.blocks.map((b) => b.id), edges: [] });
    commit({ blocks: [...latest.current.blocks, ...pasted.blocks], edges: [...latest.current.edges, ...pasted.edges] });
  }, [commit]);

  const deleteSelectedEdges = useCallback(() => {
    const gone = new Set(selectedEdges);
    dispatch({ type: 'select', nodes: selectedNodes, edges: [] });
    commit({ blocks: latest.current.blocks, edges: latest.current.edges.filter((e) => !gone.has(e.id)) });
  }, [commit, selectedNodes, selectedEdges]);

  const deleteBlocks = useCallback(
    (ids: Iterable<string>) => {
      const gone = new Set(ids);
      dispatch({ type: 'select', nodes: selectedNodes.filter((id) => !gone.has(id)), edges: selectedEdges });
      commit(removeBlocks(latest.current.blocks, latest.current.edges, gone));
    },
    [commit, selectedNodes, selectedEdges],
  );

  const updateBlock = useCallback(
    (id: string, patch: Partial<WorkflowBlock>) =>
      commit({ blocks: latest.current.blocks.map((b) => (b.id === id ? { ...b, ...patch } : b)), edges: latest.current.edges }),
    [commit],
  );

  return {
    nodes,
    edges: drawnEdges,
    selectedNodes,
    selectedEdges,
    onNodesChange,
    onEdgesChange,
    onConnect,
    onNodeDragStop,
    onSelectionDragStop,
    selectAll,
    copy,
    paste,
    deleteSelectedEdges,
    deleteBlocks,
    updateBlock,
  };
}
