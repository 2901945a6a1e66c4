// Holds one workflow's blocks and edges the way the application root does, and lets tests see every change.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import './host.css';
import { WorkflowCanvas } from '../../../src/components/WorkflowCanvas';
import { ExprInput, ExprTextarea } from '../../../src/fields/ExprField';
import { ExprInsertProvider } from '../../../src/fields/ExprInsertContext';
import { StepDataPanel } from '../../../src/components/StepDataPanel';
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

// "#fields": two expression fields beside the step-data panel of the last seeded block.
function FieldsHost() {
  const [one, setOne] = useState('hello world');
  const [two, setTwo] = useState('abc');
  (window as unknown as { __fields: unknown }).__fields = { one, two };
  const active = seed.blocks[seed.blocks.length - 1]?.id ?? null;
  return (
    <ExprInsertProvider>
      <div style={{ display: 'flex', height: '100vh' }}>
        <div style={{ flex: 1, padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <ExprInput fieldId="one" value={one} onChange={setOne} />
          <ExprTextarea fieldId="two" value={two} onChange={setTwo} />
          <button type="button" id="elsewhere">elsewhere</button>
        </div>
        <StepDataPanel blocks={seed.blocks} edges={seed.edges} activeBlockId={active} />
      </div>
    </ExprInsertProvider>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>{location.hash === '#fields' ? <FieldsHost /> : <Host />}</StrictMode>,
);
