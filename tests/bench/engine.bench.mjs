// Engine overhead per block: a 200-block chain of a no-op module, the 80 ms pause taken out, with the
// real list store (marks as functional updates, a save started per change), step contexts and a
// template resolved in every block.
import { existsSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { createServer } from 'vite';

const N = Number(process.env.BENCH_N) || 200;
const ROUNDS = 7; // the first one warms the JIT and is left out

const server = await createServer({ server: { middlewareMode: true, hmr: false }, appType: 'custom', logLevel: 'error', optimizeDeps: { noDiscovery: true } });
try {
  const run = await server.ssrLoadModule('/src/lib/workflowRun.ts');
  const factory = await server.ssrLoadModule('/src/blocks/factory.tsx');
  const registry = await server.ssrLoadModule('/src/blocks/registry.ts');
  const store = await server.ssrLoadModule('/src/hooks/workflowStore.ts');

  globalThis.window = { __LARKSPUR__: {} };
  const noop = factory.createTextBlockModule({
    meta: { type: 'shell', label: '', hint: '', en: { label: '', hint: '' }, defaultTitle: '', defaultValue: '', group: 'script' },
    icon: () => null,
    Fields: () => null,
    execute: async () => ({ ok: true, output: '{"value":"ok"}' }),
  });

  const blocks = Array.from({ length: N }, (_, i) => ({ id: `b${i}`, type: 'shell', title: `step ${i}`, value: 'echo {{ $json.value }}', position: { x: 80 + 220 * i, y: 120 } }));
  const edges = blocks.slice(1).map((b, i) => ({ id: `e${i}`, source: blocks[i].id, target: b.id }));

  const times = [];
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
    await runner.runWorkflow('w');
    times.push(performance.now() - t0);
    if (saves !== 1 + 2 * N || logs[logs.length - 1] !== '실행 완료') throw new Error(`bench run went wrong: ${saves} saves, last log ${logs.at(-1)}`);
  }
  const median = (xs) => xs.slice(1).sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
  const wall = median(times);
  console.log(
    `engine: ${N}-block chain, pause removed: ${(wall / N).toFixed(3)} ms per block (goal < 1 ms; ${wall.toFixed(1)} ms per run, median of ${ROUNDS - 1})`,
  );

  // Saving a 200-block workflow through the bridge of the real app: page -> native store -> answer.
  if (!existsSync('tests/e2e/lib/app.ts') || !existsSync('build/bin/larkspur-automation')) {
    console.log('engine: save through the bridge skipped (whole-app harness or binary missing)');
  } else {
    const { launchApp } = await server.ssrLoadModule('/tests/e2e/lib/app.ts');
    const app = await launchApp();
    try {
      const workflow = {
        id: 'wf_1700000000000_bench1',
        name: 'bench',
        blocks: blocks.map((b) => ({ ...b, hasRun: true, isSimulating: false, lastError: null, lastOutput: '{"value":"ok"}' })),
        edges: edges.map((e) => ({ ...e, sourceHandle: null, targetHandle: null })),
        schedule: { enabled: false, cron: '0 9 * * *' },
        hotkey: null,
        updatedAt: 1700000000000,
      };
      const ms = await app.session.executeAsync(
        `const [wf, rounds, done] = arguments;
         (async () => {
           const invoke = window.__LARKSPUR__.core.invoke;
           const times = [];
           for (let i = 0; i < rounds; i++) {
             const t0 = performance.now();
             await invoke('save_workflows', { workflows: [{ ...wf, updatedAt: wf.updatedAt + i }] });
             times.push(performance.now() - t0);
           }
           times.shift();
           times.sort((a, b) => a - b);
           done(times[Math.floor(times.length / 2)]);
         })().catch((e) => done(-1));`,
        [workflow, 21],
        120_000,
      );
      if (ms < 0) throw new Error('save_workflows failed in the page');
      console.log(`engine: save of a ${N}-block workflow through the bridge: ${ms.toFixed(2)} ms (median of 20)`);
    } finally {
      await app.stop();
    }
  }
} finally {
  await server.close();
}
