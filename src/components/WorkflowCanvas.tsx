// The graph editor: the active workflow's blocks and edges on a pan-and-zoom canvas.
import { useCallback, useEffect, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import {
  ConnectionMode,
  Controls,
  getNodesBounds,
  getViewportForBounds,
  MiniMap,
  ReactFlow,
  useStoreApi,
  type EdgeTypes,
  type Node,
  type NodeTypes,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';
import './WorkflowCanvas.css';
import type { InstalledApp } from '../lib/installedApp';
import type { WorkflowBlock, WorkflowEdge } from '../lib/workflowGraph';
import { useCanvasGraph } from '../hooks/useCanvasGraph';
import { useCanvasKeys } from '../hooks/useCanvasKeys';
import { BranchEdge } from './BranchEdge';
import { CanvasBackground } from './CanvasBackground';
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

/**
 * Arrow keys on a focused block would move it outside a drag, and such a move is never saved; Enter and
 * Space still select it.
 */
function stopArrowMoves(e: ReactKeyboardEvent) {
  if (ARROW_KEYS.has(e.key) && (e.target as Element).closest?.('.react-flow__node')) e.stopPropagation();
}

export function WorkflowCanvas(props: WorkflowCanvasProps) {
  const { blocks, edges } = props;
  const graph = useCanvasGraph({ blocks, edges }, props.activeRunningId, props.onChange);

  const [openId, setOpenId] = useState<string | null>(null);
  const openBlock = openId == null ? undefined : blocks.find((b) => b.id === openId);
  useEffect(() => {
    if (openId != null && !openBlock) setOpenId(null);
  }, [openId, openBlock]);
  const onNodeDoubleClick = useCallback((_e: unknown, node: Node) => setOpenId(node.id), []);
  const [moving, setMoving] = useState(false);
  const onMoveStart = useCallback(() => setMoving(true), []);
  const onMoveEnd = useCallback(() => setMoving(false), []);

  useCanvasKeys(
    { dialogOpen: openBlock != null, selectedNodes: graph.selectedNodes.length, selectedEdges: graph.selectedEdges.length },
    {
      closeDialog: () => setOpenId(null),
      selectAll: graph.selectAll,
      copy: graph.copy,
      paste: () => void graph.paste(),
      deleteEdges: graph.deleteSelectedEdges,
      deleteNodes: () => graph.deleteBlocks(graph.selectedNodes),
      openDialog: () => setOpenId(graph.selectedNodes[0]),
    },
  );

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
          nodes={graph.nodes}
          edges={graph.edges}
          nodeTypes={NODE_TYPES}
          edgeTypes={EDGE_TYPES}
          onNodesChange={graph.onNodesChange}
          onEdgesChange={graph.onEdgesChange}
          onConnect={graph.onConnect}
          onNodeDragStop={graph.onNodeDragStop}
          onSelectionDragStop={graph.onSelectionDragStop}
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
          onMoveStart={onMoveStart}
          onMoveEnd={onMoveEnd}
          className={moving ? 'workflow-canvas moving' : 'workflow-canvas'}
          proOptions={PRO_OPTIONS}
          colorMode="dark"
          onKeyDownCapture={stopArrowMoves}
          onlyRenderVisibleElements
        >
          <CanvasBackground gap={18} size={1} color="#3a3a3c" />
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
          onChange={(patch) => graph.updateBlock(openBlock.id, patch)}
          onTest={() => props.onTestBlock(openBlock.id)}
          onDelete={() => {
            setOpenId(null);
            graph.deleteBlocks([openBlock.id]);
          }}
          onAppsUpdate={props.onAppsUpdate}
          onStartCapture={() => props.onStartCapture(openBlock.id)}
        />
      )}
    </div>
  );
}

export default WorkflowCanvas;
