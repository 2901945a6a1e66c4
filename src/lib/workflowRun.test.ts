import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BlockResult } from './invoke';
import type { StepContext } from './expr';
import type { LogType } from './log';
import type { Workflow, WorkflowBlock, WorkflowEdge } from './workflowGraph';
import { buildTestContext, createWorkflowRunner, runGraph, type Marks, type RunnerProps } from './workflowRun';

type Script = Record<string, BlockResult | (() => Promise<BlockResult>)>;
const B = (id: string, x = 0, y = 0, extra: Partial<WorkflowBlock> = {}): WorkflowBlock => ({
  id,
  type: 'shell',
  title: id.toUpperCase(),
  value: '',
  position: { x, y },
  ...extra,
});
const E = (source: string, target: string, sourceHandle?: string | null): WorkflowEdge => ({ id: `${source}${target}`, source, target, sourceHandle });
const ok = (output?: string, branch?: string): BlockResult => ({ ok: true, ...(output ? { output } : {}), ...(branch ? { branch } : {}) });

async function run(blocks: WorkflowBlock[], edges: WorkflowEdge[], script: Script = {}) {
  const logs: [string, LogType][] = [];
  const marks: [string, Marks][] = [];
  const contexts: Record<string, StepContext> = {};
  const order: string[] = [];
  const sleeps: number[] = [];
  await runGraph(
    { blocks, edges },
    {
      execute: async (b, ctx) => {
        order.push(b.id);
        contexts[b.id] = ctx;
        const s = script[b.id];
        return typeof s === 'function' ? s() : s ?? ok(`"${b.id}"`);
      },
      mark: (id, m) => marks.push([id, m]),
      setActiveBlock: () => {},
      log: (t, type) => logs.push([t, type]),
      sleep: async (ms) => void sleeps.push(ms),
      token: { stopped: false },
    },
  );
  return { logs, marks, contexts, order, sleeps };
}

describe('runGraph', () => {
  it.each<[string, WorkflowBlock[], WorkflowEdge[], Script, string[]]>([
    ['y before x, unconnected', [B('low', 0, 300), B('high', 900, 100)], [], {}, ['high', 'low']],
    ['equal y: smaller x first', [B('r', 300, 100), B('l', 100, 100)], [], {}, ['l', 'r']],
    ['equal positions: array order', [B('p', 5, 5), B('q', 5, 5), B('s', 5, 5)], [], {}, ['p', 'q', 's']],
    ['a child waits for the next pass', [B('a', 0, 0), B('b', 0, 100), B('c', 0, 50)], [E('a', 'b')], {}, ['a', 'c', 'b']],
    ['diamond: D after B and C', [B('a'), B('b', 0, 100), B('c', 100, 100), B('d', 0, 200)], [E('a', 'b'), E('a', 'c'), E('c', 'd'), E('b', 'd')], {}, ['a', 'b', 'c', 'd']],
    [
      'IF true: false side and the merge node skipped',
      [B('i'), B('x', 0, 100), B('y', 100, 100), B('z', 0, 200), B('other', 500, 0)],
      [E('i', 'x', 'true'), E('i', 'y', 'false'), E('x', 'z'), E('y', 'z')],
      { i: ok('{"pass":true}', 'true') },
      ['i', 'other', 'x'],
    ],
    [
      'IF false: handle-less edge not followed',
      [B('i'), B('x', 0, 100), B('y', 100, 100)],
      [E('i', 'x', null), E('i', 'y', 'false')],
      { i: ok(undefined, 'false') },
      ['i', 'y'],
    ],
    [
      'IF true: empty handle counts as true',
      [B('i'), B('x', 0, 100), B('y', 100, 100)],
      [E('i', 'x', ''), E('i', 'y', 'false')],
      { i: ok(undefined, 'true') },
      ['i', 'x'],
    ],
    [
      'failing middle block: its descendants skipped, others go on',
      [B('a'), B('m', 0, 100), B('c', 0, 200), B('u', 300, 300)],
      [E('a', 'm'), E('m', 'c')],
      { m: { ok: false, error: 'boom' } },
      ['a', 'u', 'm'],
    ],
    ['dangling parent id: child never runs', [B('a'), B('b', 0, 100)], [E('ghost', 'b')], {}, ['a']],
  ])('%s', async (_n, blocks, edges, script, order) => {
    expect((await run(blocks, edges, script)).order).toEqual(order);
  });

  it('logs and marks each step, with two 40 ms sleeps after every block', async () => {
    const long = 'x'.repeat(250);
    const r = await run([B('a'), B('b', 0, 100), B('c', 0, 200)], [E('a', 'b'), E('b', 'c')], {
      a: ok(long),
      b: ok(),
      c: { ok: false, error: 'exit 1' },
    });
    expect(r.logs).toEqual([
      ['▶ A (shell)', 'info'],
      [`완료: A → ${'x'.repeat(200)}`, 'success'],
      ['▶ B (shell)', 'info'],
      ['완료: B', 'success'],
      ['▶ C (shell)', 'info'],
      ['실패 [shell]: exit 1', 'error'],
    ]);
    expect(r.marks).toEqual([
      ['a', { isSimulating: true, lastError: null }],
      ['a', { isSimulating: false, hasRun: true, lastError: null, lastOutput: long }],
      ['b', { isSimulating: true, lastError: null }],
      ['b', { isSimulating: false, hasRun: true, lastError: null, lastOutput: null }],
      ['c', { isSimulating: true, lastError: null }],
      ['c', { isSimulating: false, hasRun: true, lastError: 'exit 1', lastOutput: null }],
    ]);
    expect(r.sleeps).toEqual([40, 40, 40, 40, 40, 40]);
  });

  it('first 200 characters count code points', async () => {
    const out = '😀'.repeat(201);
    const r = await run([B('a')], [], { a: ok(out) });
    expect(r.logs[1][0]).toBe(`완료: A → ${'😀'.repeat(200)}`);
  });

  it('diamond: primary parent is the source of the last edge; steps hold every completed step', async () => {
    const blocks = [B('a'), B('b', 0, 100), B('c', 100, 100), B('d', 0, 200), B('lone', 900, 900)];
    const r = await run(blocks, [E('a', 'b'), E('a', 'c'), E('c', 'd'), E('b', 'd')]);
    const d = r.contexts.d;
    expect(d.$json).toBe('b');
    expect(d.prev?.id).toBe('b');
    expect(Object.keys(d.steps)).toEqual(['a', 'lone', 'c', 'b']);
    const r2 = await run(blocks, [E('a', 'b'), E('a', 'c'), E('b', 'd'), E('c', 'd')]);
    expect(r2.contexts.d.$json).toBe('c');
    // Parentless: the results as they are, so prev is the step completed last.
    expect(r2.contexts.lone.prev?.id).toBe('a');
    expect(r2.contexts.a.prev).toBeUndefined();
  });

  it('a chain needs one pass per block and fits the pass bound; a cycle finds nothing ready', async () => {
    const r = await run([B('a'), B('b')], [E('a', 'b'), E('b', 'a')]);
    expect(r.order).toEqual([]);
    const chain = Array.from({ length: 30 }, (_, i) => B(`n${i}`, 0, 30 - i));
    const edges = chain.slice(1).map((b, i) => E(chain[i].id, b.id));
    expect((await run(chain, edges)).order).toHaveLength(30);
  });
});

describe('stop', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(blocks: WorkflowBlock[], execute: (b: WorkflowBlock) => Promise<BlockResult>) {
    const logs: [string, LogType][] = [];
    const workflows: Workflow[] = [{ id: 'w', name: 'W', blocks, edges: [], schedule: null, updatedAt: 0 }];
    const patched: Workflow[][] = [];
    const props: RunnerProps = {
      active: workflows[0],
      workflows,
      permissions: { accessibility: true },
      setShowSettings: vi.fn(),
      patchWorkflow: (id, patch) => {
        const i = workflows.findIndex((w) => w.id === id);
        workflows[i] = patch(workflows[i]);
        patched.push([...workflows]);
      },
      checkRealPermissions: async () => {},
      addLog: (t, type) => logs.push([t, type]),
    };
    const flags = { running: false, active: null as string | null };
    const runner = createWorkflowRunner({
      props: () => props,
      setIsRunning: (v) => (flags.running = v),
      setActiveRunningBlockId: (id) => (flags.active = id),
      setTestingBlockId: () => {},
      execute: (b) => execute(b),
    });
    return { logs, workflows, runner, flags, props };
  }
  const g = globalThis as Record<string, unknown>;
  beforeEach(() => (g.window = { __LARKSPUR__: {} }));
  afterEach(() => delete g.window);

  it('during the pause: no further block, no "실행 완료"; a new run is not ended by the old stop', async () => {
    const s = setup([B('a'), B('b', 0, 100)], async () => ok('1'));
    const first = s.runner.runWorkflow();
    await vi.advanceTimersByTimeAsync(40); // between the two 40 ms sleeps after a
    s.runner.stopWorkflow();
    expect(s.flags.running).toBe(false);
    const second = s.runner.runWorkflow();
    await vi.advanceTimersByTimeAsync(1000);
    await Promise.all([first, second]);
    expect(s.logs.map((l) => l[0])).toEqual([
      '워크플로우 실행 시작',
      '▶ A (shell)',
      '완료: A → 1',
      '실행 중단',
      '워크플로우 실행 시작',
      '▶ A (shell)',
      '완료: A → 1',
      '▶ B (shell)',
      '완료: B → 1',
      '실행 완료',
    ]);
    expect(s.logs.filter((l) => l[0] === '실행 중단')[0][1]).toBe('error');
    expect(s.flags).toEqual({ running: false, active: null });
  });

  it('during a long block: it finishes, its result is dropped, no marks after it', async () => {
    const s = setup([B('slow'), B('next', 0, 100)], (b) =>
      b.id === 'slow' ? new Promise((r) => setTimeout(() => r(ok('late')), 5000)) : Promise.resolve(ok()),
    );
    const p = s.runner.runWorkflow();
    await vi.advanceTimersByTimeAsync(100);
    s.runner.stopWorkflow();
    await vi.advanceTimersByTimeAsync(6000);
    await p;
    expect(s.logs.map((l) => l[0])).toEqual(['워크플로우 실행 시작', '▶ SLOW (shell)', '실행 중단']);
    // The executing mark stays until the next run resets it.
    expect(s.workflows[0].blocks[0]).toMatchObject({ isSimulating: true, hasRun: false, lastOutput: null });
  });
});

describe('runWorkflow refusals and guard', () => {
  const g = globalThis as Record<string, unknown>;
  afterEach(() => delete g.window);

  function setup(wf: Partial<Workflow>, perms: { answer?: unknown; state?: boolean } = {}) {
    const logs: [string, LogType][] = [];
    const workflow: Workflow = { id: 'w', name: 'W', blocks: [B('a')], edges: [], schedule: null, updatedAt: 0, ...wf };
    const pending: ((v: unknown) => void)[] = [];
    const refresh = vi.fn(() => new Promise<unknown>((r) => pending.push(r)));
    const props: RunnerProps = {
      active: workflow,
      workflows: [workflow],
      permissions: { accessibility: perms.state ?? true },
      setShowSettings: vi.fn(),
      patchWorkflow: () => {},
      checkRealPermissions: refresh,
      addLog: (t, type) => logs.push([t, type]),
    };
    const execute = vi.fn(async () => ok());
    const runner = createWorkflowRunner({ props: () => props, setIsRunning: () => {}, setActiveRunningBlockId: () => {}, setTestingBlockId: () => {}, execute, sleep: async () => {} });
    return { logs, runner, props, refresh, execute, release: () => pending.splice(0).forEach((r) => r(perms.answer)) };
  }

  it.each<[string, Partial<Workflow>, boolean, string]>([
    ['no blocks', { blocks: [] }, true, '실행할 블록이 없습니다'],
    ['browser', {}, false, '브라우저에서는 워크플로우를 실행할 수 없습니다. 데스크톱 앱에서 실행하세요: make run'],
    ['cycle', { blocks: [B('a'), B('b')], edges: [E('a', 'b'), E('b', 'a')] }, true, '그래프에 사이클이 있어 실행할 수 없습니다'],
  ])('%s', async (_n, wf, native, text) => {
    g.window = native ? { __LARKSPUR__: {} } : {};
    const s = setup(wf);
    await s.runner.runWorkflow();
    expect(s.logs).toEqual([[text, 'error']]);
    expect(s.refresh).not.toHaveBeenCalled();
  });

  it('two runs while the permission refresh is awaited start one', async () => {
    g.window = { __LARKSPUR__: {} };
    const s = setup({});
    const a = s.runner.runWorkflow('w');
    const b = s.runner.runWorkflow('w');
    s.release();
    await Promise.all([a, b]);
    expect(s.logs.filter((l) => l[0] === '워크플로우 실행 시작')).toHaveLength(1);
    expect(s.logs).toContainEqual(['이미 실행 중입니다', 'error']);
    expect(s.execute).toHaveBeenCalledTimes(1);
    // Once it has ended, another run goes.
    const c = s.runner.runWorkflow('w');
    s.release();
    await c;
    expect(s.execute).toHaveBeenCalledTimes(2);
  });

  it.each<[string, { answer?: unknown; state?: boolean }, boolean]>([
    ['fresh answer says no, stale state says yes', { answer: { accessibility: false }, state: true }, false],
    ['fresh answer says yes, stale state says no', { answer: { accessibility: true }, state: false }, true],
    ['no answer: latest state', { state: false }, false],
  ])('Accessibility: %s', async (_n, perms, runs) => {
    g.window = { __LARKSPUR__: {} };
    const s = setup({}, perms);
    const p = s.runner.runWorkflow();
    s.release();
    await p;
    expect(s.execute).toHaveBeenCalledTimes(runs ? 1 : 0);
    if (!runs) {
      expect(s.logs).toEqual([['손쉬운 사용 권한이 필요합니다', 'error']]);
      expect(s.props.setShowSettings).toHaveBeenCalledWith(true);
    }
  });
});

describe('buildTestContext', () => {
  it.each<[string, WorkflowBlock[], WorkflowEdge[], string[], string | undefined]>([
    [
      'ancestors nearest first, primary parent with a result moved last',
      [B('a', 0, 0, { lastOutput: '"a"' }), B('p1', 0, 0, { lastOutput: '"p1"' }), B('p2', 0, 0, { lastOutput: '"p2"' }), B('t')],
      [E('a', 'p1'), E('p2', 't'), E('p1', 't')],
      ['p2', 'a', 'p1'],
      'p1',
    ],
    [
      'parents without output: the farthest ancestor becomes prev',
      [B('far', 0, 0, { lastOutput: '"far"' }), B('mid', 0, 0, { lastOutput: '"mid"' }), B('p'), B('t')],
      [E('far', 'mid'), E('mid', 'p'), E('p', 't')],
      ['mid', 'far'],
      'far',
    ],
    [
      'last parent with a result is primary',
      [B('p1', 0, 0, { lastOutput: '"1"' }), B('p2'), B('t')],
      [E('p1', 't'), E('p2', 't')],
      ['p1'],
      'p1',
    ],
    [
      'no ancestors: every other block with an output, array order',
      [B('x', 0, 0, { lastOutput: '"x"' }), B('t', 0, 0, { lastOutput: '"self"' }), B('y', 0, 0, { lastOutput: '' }), B('z', 0, 0, { lastOutput: '"z"' })],
      [],
      ['x', 'z'],
      'z',
    ],
  ])('%s', (_n, blocks, edges, keys, prev) => {
    const ctx = buildTestContext(blocks, edges, 't');
    expect(Object.keys(ctx.steps)).toEqual(keys);
    expect(ctx.prev?.id).toBe(prev);
  });
});
