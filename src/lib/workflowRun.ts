// The run loop and the test of one block, outside React so they can be driven directly.
import { buildStepContext, type StepContext, type StepResult } from './expr';
import { nativeShellGuard, SHELL_ONLY_TEXT, type BlockResult } from './invoke';
import type { LogType } from './log';
import { isNativeShell } from './shellBridge';
import { sleep } from './sleep';
import {
  descendantIds,
  getAncestorBlocks,
  hasCycle,
  parentIds,
  sortBlocksByPosition,
  type Workflow,
  type WorkflowBlock,
  type WorkflowEdge,
} from './workflowGraph';

export type Marks = Pick<WorkflowBlock, 'isSimulating' | 'hasRun' | 'lastError' | 'lastOutput'>;

/** A stop request that belongs to one run (or test). */
export interface StopToken {
  stopped: boolean;
}

export const PAUSE_STEP_MS = 40;

function firstChars(text: string, n: number): string {
  if (text.length <= n) return text;
  let out = '';
  let count = 0;
  for (const ch of text) {
    if (count++ === n) break;
    out += ch;
  }
  return out;
}

export function markBlock(id: string, marks: Marks) {
  return (w: Workflow): Workflow => ({ ...w, blocks: w.blocks.map((b) => (b.id === id ? { ...b, ...marks } : b)) });
}

export const RESET_MARKS: Marks = { isSimulating: false, hasRun: false, lastError: null, lastOutput: null };

export function resetMarks(w: Workflow): Workflow {
  return { ...w, blocks: w.blocks.map((b) => ({ ...b, ...RESET_MARKS })) };
}

export interface RunGraphHooks {
  execute: (block: WorkflowBlock, stepContext: StepContext) => Promise<BlockResult>;
  mark: (blockId: string, marks: Marks) => void;
  setActiveBlock: (blockId: string | null) => void;
  log: (text: string, type: LogType) => void;
  sleep: (ms: number) => Promise<void>;
  token: StopToken;
}

function primaryParent(edges: WorkflowEdge[], id: string): string | undefined {
  for (let i = edges.length - 1; i >= 0; i--) if (edges[i].target === id) return edges[i].source;
  return undefined;
}

function moveToEnd(results: StepResult[], id: string | undefined): StepResult[] {
  const i = id === undefined ? -1 : results.findIndex((r) => r.id === id);
  if (i < 0) return results;
  return [...results.slice(0, i), ...results.slice(i + 1), results[i]];
}

/**
 * Pass by pass: each pass runs, in position order, the blocks whose parents all succeeded at its start.
 * Ends when a pass finds nothing ready, after blocks + 5 passes, or when the token is stopped.
 */
export async function runGraph(snapshot: { blocks: WorkflowBlock[]; edges: WorkflowEdge[] }, hooks: RunGraphHooks): Promise<void> {
  const { blocks, edges } = snapshot;
  const { token } = hooks;
  const done = new Set<string>();
  const skipped = new Set<string>();
  const results: StepResult[] = [];
  const parents = new Map(blocks.map((b) => [b.id, parentIds(edges, b.id)] as const));

  const skipWithDescendants = (id: string) => {
    skipped.add(id);
    for (const d of descendantIds(edges, id)) skipped.add(d);
  };
  const ready = (b: WorkflowBlock) => {
    if (done.has(b.id) || skipped.has(b.id)) return false;
    const ps = parents.get(b.id) ?? [];
    return ps.length === 0 || (ps.every((p) => done.has(p)) && !ps.some((p) => skipped.has(p)));
  };

  for (let pass = 0; pass < blocks.length + 5 && !token.stopped; pass++) {
    const batch = sortBlocksByPosition(blocks.filter(ready));
    if (batch.length === 0) break;
    for (const block of batch) {
      if (token.stopped) return;
      hooks.setActiveBlock(block.id);
      hooks.mark(block.id, { isSimulating: true, lastError: null });
      hooks.log(`▶ ${block.title} (${block.type})`, 'info');

      const list = (parents.get(block.id) ?? []).length ? moveToEnd(results, primaryParent(edges, block.id)) : results;
      const result = await hooks.execute(block, buildStepContext(list));
      if (token.stopped) return;

      if (result.ok) {
        const output = result.output ? result.output : null;
        hooks.log(output ? `완료: ${block.title} → ${firstChars(output, 200)}` : `완료: ${block.title}`, 'success');
        done.add(block.id);
        results.push({ id: block.id, title: block.title, output });
        hooks.mark(block.id, { isSimulating: false, hasRun: true, lastError: null, lastOutput: output });
        if (typeof result.branch === 'string') {
          for (const e of edges) {
            if (e.source === block.id && (e.sourceHandle || 'true') !== result.branch) skipWithDescendants(e.target);
          }
        }
      } else {
        hooks.log(`실패 [${block.type}]: ${result.error}`, 'error');
        skipWithDescendants(block.id);
        hooks.mark(block.id, { isSimulating: false, hasRun: true, lastError: result.error, lastOutput: null });
      }

      for (let i = 0; i < 2; i++) {
        if (token.stopped) return;
        await hooks.sleep(PAUSE_STEP_MS);
      }
    }
  }
}

/** The context a block under test sees: the last outputs of its ancestors, nearest first. */
export function buildTestContext(blocks: WorkflowBlock[], edges: WorkflowEdge[], blockId: string): StepContext {
  const ancestors = getAncestorBlocks(edges, blocks, blockId);
  const sources = ancestors.length ? ancestors : blocks.filter((b) => b.id !== blockId && b.lastOutput);
  const results: StepResult[] = sources
    .filter((b) => b.lastOutput)
    .map((b) => ({ id: b.id, title: b.title, output: b.lastOutput ?? null }));
  const ps = parentIds(edges, blockId);
  let primary: string | undefined;
  for (let i = ps.length - 1; i >= 0; i--) {
    if (results.some((r) => r.id === ps[i])) {
      primary = ps[i];
      break;
    }
  }
  return buildStepContext(moveToEnd(results, primary));
}

export const BROWSER_RUN_TEXT =
  '브라우저에서는 워크플로우를 실행할 수 없습니다. 데스크톱 앱에서 실행하세요: make run';
export const BROWSER_TEST_TEXT =
  '브라우저에서는 블록을 테스트할 수 없습니다. 데스크톱 앱에서 실행하세요: make run';

export interface RunnerProps {
  active: Workflow | null;
  workflows: Workflow[];
  permissions: { accessibility: boolean };
  setShowSettings: (open: boolean) => void;
  patchWorkflow: (id: string, patch: (w: Workflow) => Workflow) => void;
  checkRealPermissions: () => Promise<unknown>;
  addLog: (text: string, type: LogType) => void;
}

export interface RunnerDeps {
  /** The latest props, read at every step so nothing acts on a stale closure. */
  props: () => RunnerProps;
  setIsRunning: (v: boolean) => void;
  setActiveRunningBlockId: (id: string | null) => void;
  setTestingBlockId: (id: string | null) => void;
  execute: (block: WorkflowBlock, ctx: { log: (t: string) => void; stepContext: StepContext }) => Promise<BlockResult>;
  sleep?: (ms: number) => Promise<void>;
}

function accessibilityOf(answer: unknown): boolean | undefined {
  const a = (answer as { accessibility?: unknown } | null)?.accessibility;
  return typeof a === 'boolean' ? a : undefined;
}

export function createWorkflowRunner(deps: RunnerDeps) {
  const isRunningRef = { current: false };
  let abort: StopToken | null = null;
  let testing: object | null = null;
  const doSleep = deps.sleep ?? sleep;

  async function runWorkflow(workflowId?: string): Promise<void> {
    let p = deps.props();
    const target = workflowId ? p.workflows.find((w) => w.id === workflowId) ?? null : p.active;
    const blocks = target?.blocks ?? [];
    const edges = target?.edges ?? [];
    if (!target || blocks.length === 0) return p.addLog('실행할 블록이 없습니다', 'error');
    if (!isNativeShell()) return p.addLog(BROWSER_RUN_TEXT, 'error');
    if (isRunningRef.current) return p.addLog('이미 실행 중입니다', 'error');
    if (hasCycle(edges, blocks.map((b) => b.id))) return p.addLog('그래프에 사이클이 있어 실행할 수 없습니다', 'error');
    let answer: unknown;
    try {
      answer = await p.checkRealPermissions();
    } catch (e) {
      console.error('permission refresh failed:', e);
    }
    p = deps.props();
    // Looked at again after the await and taken in the same step: two triggers together start one run.
    if (isRunningRef.current) return p.addLog('이미 실행 중입니다', 'error');
    if (!(accessibilityOf(answer) ?? p.permissions.accessibility)) {
      p.setShowSettings(true);
      return p.addLog('손쉬운 사용 권한이 필요합니다', 'error');
    }
    isRunningRef.current = true;
    const token: StopToken = { stopped: false };
    abort = token;
    testing = null;
    deps.setIsRunning(true);
    deps.setTestingBlockId(null);
    p.addLog('워크플로우 실행 시작', 'system');
    p.patchWorkflow(target.id, resetMarks);

    try {
      await runGraph(
        { blocks, edges },
        {
          execute: (block, stepContext) =>
            deps.execute(block, { log: (t) => deps.props().addLog(t, 'info'), stepContext }),
          mark: (id, marks) => deps.props().patchWorkflow(target.id, markBlock(id, marks)),
          setActiveBlock: (id) => deps.setActiveRunningBlockId(id),
          log: (t, type) => deps.props().addLog(t, type),
          sleep: doSleep,
          token,
        },
      );
    } finally {
      // A stopped run has been wound down by the stop; it must not touch a run started since.
      if (!token.stopped) {
        isRunningRef.current = false;
        if (abort === token) abort = null;
        deps.setIsRunning(false);
        deps.setActiveRunningBlockId(null);
      }
    }
    if (!token.stopped) deps.props().addLog('실행 완료', 'system');
  }

  function stopWorkflow() {
    if (abort) abort.stopped = true;
    abort = null;
    testing = null;
    isRunningRef.current = false;
    deps.setIsRunning(false);
    deps.setTestingBlockId(null);
    deps.setActiveRunningBlockId(null);
    deps.props().addLog('실행 중단', 'error');
  }

  async function testBlock(blockId: string): Promise<void> {
    const p = deps.props();
    const wf = p.active;
    const block = wf?.blocks.find((b) => b.id === blockId);
    if (!wf || !block || isRunningRef.current || testing) return;
    if (!isNativeShell()) {
      p.addLog(BROWSER_TEST_TEXT, 'error');
      const refusal = await nativeShellGuard();
      const text = refusal && !refusal.ok ? refusal.error : SHELL_ONLY_TEXT;
      p.patchWorkflow(wf.id, (w) => ({ ...w, blocks: w.blocks.map((b) => (b.id === blockId ? { ...b, lastError: text } : b)) }));
      return;
    }
    const me = {};
    testing = me;
    deps.setTestingBlockId(blockId);
    deps.setActiveRunningBlockId(blockId);
    p.addLog(`테스트: ${block.title} (${block.type})`, 'system');
    p.patchWorkflow(wf.id, markBlock(blockId, { isSimulating: true, lastError: null, lastOutput: null }));
    const stepContext = buildTestContext(wf.blocks, wf.edges, blockId);
    const result = await deps.execute(block, { log: (t) => deps.props().addLog(t, 'info'), stepContext });
    const q = deps.props();
    if (result.ok) {
      const output = result.output ? result.output : null;
      q.patchWorkflow(wf.id, markBlock(blockId, { isSimulating: false, hasRun: true, lastError: null, lastOutput: output }));
      q.addLog(output ? `테스트 성공 → ${firstChars(output, 200)}` : '테스트 성공', 'success');
    } else {
      q.patchWorkflow(wf.id, markBlock(blockId, { isSimulating: false, hasRun: true, lastError: result.error, lastOutput: null }));
      q.addLog(`테스트 실패 [${block.type}]: ${result.error}`, 'error');
    }
    // A run or a stop since then owns these marks now.
    if (testing === me) {
      testing = null;
      deps.setTestingBlockId(null);
      deps.setActiveRunningBlockId(null);
    }
  }

  return { isRunningRef, runWorkflow, stopWorkflow, testBlock };
}

export type WorkflowRunner = ReturnType<typeof createWorkflowRunner>;
