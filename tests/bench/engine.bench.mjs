// Engine overhead per block: a 200-block chain of a no-op module, the 80 ms pause taken out, with the
// real list store (marks as functional updates, a save started per change), step contexts and a
// template resolved in every block.
import { performance } from 'node:perf_hooks';
import { createServer } from 'vite';

const N = Number(process.env.BENCH_N) || 200;
const ROUNDS = 7; // the first one warms the JIT and is left out

const server = await createServer({ server: { middlewareMode: true, hmr: false }, appType: 'custom', logLevel: 'error', optimizeDeps: { noDiscovery: true } });
try {
  const run = await server.ssrLoadModule('/src/lib/workflowRun.ts');
  const factory = await server.ssrLoadModule('/src/blocks/factory.tsx');
  const registry = await server.ssrLoadModule('/src/blocks/registry.ts');
  const store = await server.ssrLoadModule('/src/hooks/useWorkflows.ts');

  globalThis.window = { __LARKSPUR__: {} };
  const noop = factory.createTextBlockModule({
    meta: { type: 'shell', label: '', hint: '', defaultTitle: '', defaultValue: '', group: '스크립트' },
    icon: () => null,
    Fields: () => null,
    execute: async () => ({ ok: true, output: '{"value":"ok"}' }),
  });

  const blocks = Array.from({ length: N }, (_, i) => ({ id: `b${i}`, type: 'shell', title: `step ${i}`, value: 'echo {{ $json.value }}', position: { x: 80 + 220 * i, y: 120 } }));
  const edges = blocks.slice(1).map((b, i) => ({ id: `e${i}`, source: blocks[i].id, target: b.id }));

  const times = [];
  const cpu = [];
  for (let r = 0; r < ROUNDS; r++) {
    let saves = 0;
    const list = store.createWorkflowStore({
      addLog: () => {},
      setShowNewModal: () => {},
      load: async () => [{ id: 'w', name: 'bench', blocks, edges, schedule: null, updatedAt: 0 }],
      save: async () => void saves++,
    });
    await list.start();
    const logs = [];
    const runner = run.createWorkflowRunner({
      props: () => {
        const s = list.getState();
        return {
          active: s.workflows[0],
          workflows: s.workflows,
          permissions: { accessibility: true },
          setShowSettings: () => {},
          patchWorkflow: list.patchWorkflow,
          checkRealPermissions: async () => ({ accessibility: true }),
          addLog: (t) => logs.push(t),
        };
      },
      setIsRunning: () => {},
      setActiveRunningBlockId: () => {},
      setTestingBlockId: () => {},
      execute: (b, ctx) => registry.executeModule(noop, b, ctx),
      sleep: async () => {},
    });
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    await runner.runWorkflow('w');
    const c = process.cpuUsage(c0);
    times.push(performance.now() - t0);
    cpu.push((c.user + c.system) / 1000);
    if (saves !== 1 + 2 * N || logs[logs.length - 1] !== '실행 완료') throw new Error(`bench run went wrong: ${saves} saves, last log ${logs.at(-1)}`);
  }
  const median = (xs) => xs.slice(1).sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
  const wall = median(times);
  console.log(
    `engine: ${N}-block chain, pause removed: ${(wall / N).toFixed(3)} ms per block wall, ` +
      `${(median(cpu) / N).toFixed(3)} ms per block CPU (goal < 1 ms; ${wall.toFixed(1)} ms per run)`,
  );
} finally {
  await server.close();
}
