// The graph editor: the active workflow's blocks and edges on a pan-and-zoom canvas.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import {
  applyEdgeChanges,
  applyNodeChanges,
  Background,
  BackgroundVariant,
  ConnectionMode,
  Controls,
  getNodesBounds,
  getViewportForBounds,
  MiniMap,
  ReactFlow,
  useStoreApi,
  type Connection,
  type Edge,
  type EdgeChange,
  type EdgeTypes,
  type Node,
  type NodeChange,
  type NodeTypes,
  type OnSelectionChangeParams,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';
import './WorkflowCanvas.css';
import type { InstalledApp } from '../lib/installedApp';
import { applyMovedPositions, buildCanvasEdges, buildCanvasNodes, connectionDecision, graphSignature, removeBlocks, type WorkflowCanvasNode } from '../lib/canvasGraph';
import { canvasKeyAction, isFieldTarget } from '../lib/canvasKeys';
import { buildClipboardPayload, parseClipboardPayload, remapPastedGraph } from '../lib/workflowClipboard';
import type { WorkflowBlock, WorkflowEdge } from '../lib/workflowGraph';
import { BranchEdge } from './BranchEdge';
import { NodeDetailView } from './NodeDetailView';
import { WorkflowNode } from './WorkflowNode';

export interface WorkflowCanvasProps {
  blocks: WorkflowBlock[];
  edges: WorkflowEdge[];
  installedApps: InstalledApp[];
  activeRunningId: string | null;
  testingBlockId: string | null;
  isRunning: boolean;
  onChange: (next: { blocks: WorkflowBlock[]; edges: WorkflowEdge[] }) => void;
  onAppsUpdate: (path: string, iconDataUrl: string) => void;
  onStartCapture: (blockId: string) => void;
  onTestBlock: (blockId: string) => void;
}

const NODE_TYPES: NodeTypes = { workflow: WorkflowNode };
const EDGE_TYPES: EdgeTypes = { branch: BranchEdge };
const PAN_BUTTONS = [1, 2];
// Blocks left out of the page until they come into view count with their estimated size (no block is ever
// hidden, so nothing else changes).
const FIT_VIEW_OPTIONS = { padding: 0.2, includeHiddenNodes: true };
const PRO_OPTIONS = { hideAttribution: true };

export const CANVAS_HINT = '왼쪽 드래그: 박스 선택 · 스크롤/중클릭: 패닝 · 연결선 클릭 후 Delete · ⌘C/V';

const ARROW_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);

/**
 * The zoom controls. Their Fit View counts every block at its measured or estimated size: the library's
 * own fit waits until every block is measured, which a block out of view never is.
 */
function CanvasControls() {
  const store = useStoreApi();
  const fitAll = useCallback(() => {
    store.setState({ fitViewQueued: false });
    const { nodeLookup, width, height, minZoom, maxZoom, panZoom } = store.getState();
    if (!panZoom || nodeLookup.size === 0 || !width || !height) return;
    const bounds = getNodesBounds([...nodeLookup.values()]);
    void panZoom.setViewport(getViewportForBounds(bounds, width, height, minZoom, maxZoom, FIT_VIEW_OPTIONS.padding));
  }, [store]);
  return <Controls className="workflow-canvas-controls" fitViewOptions={FIT_VIEW_OPTIONS} onFitView={fitAll} />;
}

/** A drawn node's measured handles replace the estimated ones for good. */
function measuredOnly(n: WorkflowCanvasNode): WorkflowCanvasNode {
  if (!n.handles) return n;
  const { handles: _estimated, ...rest } = n;
  return rest;
}

/** Keeps sizes React Flow already measured, so a rebuilt list does not hide nodes until they are measured again. */
function keepMeasured(next: WorkflowCanvasNode[], prev: WorkflowCanvasNode[]): WorkflowCanvasNode[] {
  const old = new Map(prev.map((n) => [n.id, n]));
  return next.map((n) => {
    const o = old.get(n.id);
    return o?.measured ? measuredOnly({ ...n, measured: o.measured }) : n;
  });
}

/**
 * Arrow keys on a focused block would move it outside a drag, and such a move is never saved; Enter and
 * Space still select it.
 */
function stopArrowMoves(e: ReactKeyboardEvent) {
  if (ARROW_KEYS.has(e.key) && (e.target as Element).closest?.('.react-flow__node')) e.stopPropagation();
}

export function WorkflowCanvas(props: WorkflowCanvasProps) {
  const { blocks, edges, activeRunningId } = props;

  // Handlers read the latest lists from here; a commit updates them at once so a second
  // handler in the same tick (or a paste that resolves later) never works on a stale copy.
  const blocksRef = useRef(blocks);
  const edgesRef = useRef(edges);
  const seenProps = useRef({ blocks, edges });
  if (seenProps.current.blocks !== blocks || seenProps.current.edges !== edges) {
    seenProps.current = { blocks, edges };
    blocksRef.current = blocks;
    edgesRef.current = edges;
  }
  const onChangeRef = useRef(props.onChange);
  onChangeRef.current = props.onChange;

  const selectedNodes = useRef<Set<string>>(new Set());
  const selectedEdges = useRef<Set<string>>(new Set());
  const [openId, setOpenId] = useState<string | null>(null);
  const openIdRef = useRef(openId);
  openIdRef.current = openId;

  const [nodes, setNodes] = useState<WorkflowCanvasNode[]>(() => buildCanvasNodes(blocks, selectedNodes.current, activeRunningId));
  const [canvasEdges, setCanvasEdges] = useState<Edge[]>(() => buildCanvasEdges(edges, selectedEdges.current));

  const commit = useCallback((nextBlocks: WorkflowBlock[], nextEdges: WorkflowEdge[]) => {
    blocksRef.current = nextBlocks;
    edgesRef.current = nextEdges;
    onChangeRef.current({ blocks: nextBlocks, edges: nextEdges });
  }, []);

  // Rebuild the canvas's own lists only when the drawn graph changed (not on value edits).
  const signature = graphSignature(blocks, edges, activeRunningId);
  const builtSignature = useRef(signature);
  useLayoutEffect(() => {
    if (builtSignature.current === signature) return;
    builtSignature.current = signature;
    const ids = new Set(blocksRef.current.map((b) => b.id));
    const edgeIds = new Set(edgesRef.current.map((e) => e.id));
    selectedNodes.current = new Set([...selectedNodes.current].filter((id) => ids.has(id)));
    selectedEdges.current = new Set([...selectedEdges.current].filter((id) => edgeIds.has(id)));
    const built = buildCanvasNodes(blocksRef.current, selectedNodes.current, activeRunningId);
    setNodes((prev) => keepMeasured(built, prev));
    setCanvasEdges(buildCanvasEdges(edgesRef.current, selectedEdges.current));
  }, [signature, activeRunningId]);

  const openBlock = openId == null ? undefined : blocks.find((b) => b.id === openId);
  useEffect(() => {
    if (openId != null && !openBlock) setOpenId(null);
  }, [openId, openBlock]);

  const onNodesChange = useCallback((changes: NodeChange[]) => {
    setNodes((ns) => {
      const next = applyNodeChanges(changes, ns as Node[]) as WorkflowCanvasNode[];
      return changes.some((c) => c.type === 'dimensions') ? next.map((n) => (n.measured ? measuredOnly(n) : n)) : next;
    });
  }, []);

  const onEdgesChange = useCallback(
    (changes: EdgeChange[]) => {
      setCanvasEdges((es) => applyEdgeChanges(changes, es));
      const removed = new Set(changes.filter((c) => c.type === 'remove').map((c) => c.id));
      if (removed.size) commit(blocksRef.current, edgesRef.current.filter((e) => !removed.has(e.id)));
    },
    [commit],
  );

  const onSelectionChange = useCallback(({ nodes: ns, edges: es }: OnSelectionChangeParams) => {
    selectedNodes.current = new Set(ns.map((n) => n.id));
    selectedEdges.current = new Set(es.map((e) => e.id));
  }, []);

  const onConnect = useCallback(
    (conn: Connection) => {
      const edge = connectionDecision(edgesRef.current, conn);
      if (edge) commit(blocksRef.current, [...edgesRef.current, edge]);
    },
    [commit],
  );

  const commitMoves = useCallback(
    (moved: Node[]) => {
      const current = new Map(blocksRef.current.map((b) => [b.id, b.position]));
      const changed = moved.filter((n) => {
        const p = current.get(n.id);
        return p && (p.x !== n.position.x || p.y !== n.position.y);
      });
      if (changed.length === 0) return;
      commit(
        applyMovedPositions(
          blocksRef.current,
          changed.map((n) => ({ id: n.id, position: n.position })),
        ),
        edgesRef.current,
      );
    },
    [commit],
  );
  const onNodeDragStop = useCallback((_e: unknown, _node: Node, moved: Node[]) => commitMoves(moved), [commitMoves]);
  const onSelectionDragStop = useCallback((_e: unknown, moved: Node[]) => commitMoves(moved), [commitMoves]);
  const onNodeDoubleClick = useCallback((_e: unknown, node: Node) => setOpenId(node.id), []);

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
    selectedNodes.current = new Set(pasted.blocks.map((b) => b.id));
    selectedEdges.current = new Set();
    commit([...blocksRef.current, ...pasted.blocks], [...edgesRef.current, ...pasted.edges]);
  }, [commit]);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      const openNow = openIdRef.current != null && blocksRef.current.some((b) => b.id === openIdRef.current);
      const { action, prevent } = canvasKeyAction(
        { key: e.key, meta: e.metaKey, ctrl: e.ctrlKey, inField: isFieldTarget(e.target) },
        {
          dialogOpen: openNow,
          otherDialogOpen: document.querySelector('[aria-modal="true"]:not(.node-detail)') != null,
          selectedNodes: selectedNodes.current.size,
          selectedEdges: selectedEdges.current.size,
        },
      );
      if (prevent) e.preventDefault();
      switch (action) {
        case 'closeDialog':
          setOpenId(null);
          break;
        case 'selectAll':
          selectedNodes.current = new Set(blocksRef.current.map((b) => b.id));
          setNodes((ns) => ns.map((n) => (n.selected ? n : { ...n, selected: true })));
          break;
        case 'copy': {
          const chosen = blocksRef.current.filter((b) => selectedNodes.current.has(b.id));
          if (chosen.length === 0) break;
          navigator.clipboard?.writeText(buildClipboardPayload(chosen, edgesRef.current)).catch(() => {});
          break;
        }
        case 'paste':
          void paste();
          break;
        case 'deleteEdges': {
          const gone = selectedEdges.current;
          selectedEdges.current = new Set();
          commit(blocksRef.current, edgesRef.current.filter((ed) => !gone.has(ed.id)));
          break;
        }
        case 'deleteNodes': {
          const gone = selectedNodes.current;
          selectedNodes.current = new Set();
          const next = removeBlocks(blocksRef.current, edgesRef.current, gone);
          commit(next.blocks, next.edges);
          break;
        }
        case 'openDialog':
          setOpenId([...selectedNodes.current][0]);
          break;
        case 'none':
          break;
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [commit, paste]);

  const busy = props.isRunning || props.testingBlockId != null;

  return (
    <div className="workflow-canvas-host relative h-full w-full overflow-hidden bg-[#121214]">
      {blocks.length === 0 ? (
        <div className="flex h-full flex-col items-center justify-center gap-2 text-center">
          <div className="text-sm font-semibold text-[#c7c7cc]">노드가 없습니다</div>
          <div className="max-w-md text-xs text-[#8e8e93]">오른쪽 Blocks에서 노드를 추가하세요. 더블클릭으로 설정하고, 핸들로 실행 순서를 연결합니다.</div>
        </div>
      ) : (
        <ReactFlow
          nodes={nodes}
          edges={canvasEdges}
          nodeTypes={NODE_TYPES}
          edgeTypes={EDGE_TYPES}
          onNodesChange={onNodesChange}
          onEdgesChange={onEdgesChange}
          onSelectionChange={onSelectionChange}
          onConnect={onConnect}
          onNodeDragStop={onNodeDragStop}
          onSelectionDragStop={onSelectionDragStop}
          onNodeDoubleClick={onNodeDoubleClick}
          connectionMode={ConnectionMode.Strict}
          fitView
          fitViewOptions={FIT_VIEW_OPTIONS}
          deleteKeyCode={null}
          multiSelectionKeyCode="Shift"
          panOnDrag={PAN_BUTTONS}
          selectionOnDrag
          panOnScroll
          zoomOnScroll={false}
          zoomOnPinch
          elementsSelectable
          nodesFocusable
          edgesFocusable
          selectNodesOnDrag={false}
          className="workflow-canvas"
          proOptions={PRO_OPTIONS}
          colorMode="dark"
          onKeyDownCapture={stopArrowMoves}
          onlyRenderVisibleElements
        >
          <Background variant={BackgroundVariant.Dots} gap={18} size={1} color="#3a3a3c" />
          <CanvasControls />
          <MiniMap nodeColor="#3a3a3c" maskColor="rgba(0,0,0,0.55)" />
        </ReactFlow>
      )}
      {blocks.length > 0 && (
        <div className="workflow-canvas-hint pointer-events-none absolute bottom-2 left-14 text-[10px] text-[#636366]" style={{ maxWidth: 'min(420px, 70%)' }}>
          {CANVAS_HINT}
        </div>
      )}
      {openBlock && (
        <NodeDetailView
          block={openBlock}
          blocks={blocks}
          edges={edges}
          installedApps={props.installedApps}
          busy={busy}
          testing={props.testingBlockId === openBlock.id}
          onClose={() => setOpenId(null)}
          onChange={(patch) =>
            commit(
              blocksRef.current.map((b) => (b.id === openBlock.id ? { ...b, ...patch } : b)),
              edgesRef.current,
            )
          }
          onTest={() => props.onTestBlock(openBlock.id)}
          onDelete={() => {
            const next = removeBlocks(blocksRef.current, edgesRef.current, new Set([openBlock.id]));
            setOpenId(null);
            commit(next.blocks, next.edges);
          }}
          onAppsUpdate={props.onAppsUpdate}
          onStartCapture={() => props.onStartCapture(openBlock.id)}
        />
      )}
    </div>
  );
}

export default WorkflowCanvas;
