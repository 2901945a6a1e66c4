// Holds one workflow's blocks and edges the way the application root does, and lets tests see every change.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import './host.css';
import { WorkflowCanvas } from '../../../src/components/WorkflowCanvas';
import type { WorkflowBlock, WorkflowEdge } from '../../../src/lib/workflowGraph';

interface Graph {
  blocks: WorkflowBlock[];
  edges: WorkflowEdge[];
}
interface RunState {
  activeRunningId: string | null;
  testingBlockId: string | null;
  isRunning: boolean;
}
interface HostWindow {
  __EDITOR_SEED__?: Graph;
  __editor: {
    changes: Graph[];
    tests: string[];
    captures: string[];
    graph: () => Graph;
    setGraph: (g: Graph) => void;
    setRun: (r: Partial<RunState>) => void;
  };
}
const w = window as unknown as HostWindow;
const seed: Graph = w.__EDITOR_SEED__ ?? { blocks: [], edges: [] };
let latest = seed;
const api: HostWindow['__editor'] = {
  changes: [],
  tests: [],
  captures: [],
  graph: () => latest,
  setGraph: () => {},
  setRun: () => {},
};
w.__editor = api;

function Host() {
  const [graph, setGraph] = useState<Graph>(seed);
  const [run, setRun] = useState<RunState>({ activeRunningId: null, testingBlockId: null, isRunning: false });
  latest = graph;
  api.setGraph = (g) => setGraph(g);
  api.setRun = (r) => setRun((prev) => ({ ...prev, ...r }));
  return (
    <div style={{ height: '100vh' }}>
      <WorkflowCanvas
        blocks={graph.blocks}
        edges={graph.edges}
        installedApps={[]}
        activeRunningId={run.activeRunningId}
        testingBlockId={run.testingBlockId}
        isRunning={run.isRunning}
        onChange={(g) => {
          api.changes.push(g);
          latest = g;
          setGraph(g);
        }}
        onAppsUpdate={() => {}}
        onStartCapture={(id) => api.captures.push(id)}
        onTestBlock={(id) => api.tests.push(id)}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Host />
  </StrictMode>,
);
