import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../lib/expr';
import type { WorkflowBlock } from '../lib/workflowGraph';
import { createParsedBlockModule, createTextBlockModule, createTextInvokeBlockModule } from './factory';
import { SHELL_ONLY_TEXT, invokeOrFail } from '../lib/invoke';
import { executeBlock } from './registry';
import type { BlockFieldDeps, BlockMeta, BlockResult, ParsedFieldsProps } from './types';

const g = globalThis as Record<string, unknown>;
let invoke: ReturnType<typeof vi.fn>;

beforeEach(() => {
  invoke = vi.fn();
  g.window = { __LARKSPUR__: { core: { invoke } } };
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
});

const Icon = () => null;
const Fields = () => null;
const meta: BlockMeta = { type: 'shell', label: 'Shell', hint: '', defaultTitle: 'Shell', defaultValue: 'echo hello', group: 'script', en: { label: 'Shell', hint: '' } };
const block = (value: string, type = 'shell'): WorkflowBlock => ({ id: 'b_1', type, title: 'T', value, position: { x: 0, y: 0 } });
const ctx = { stepContext: buildStepContext([{ id: 'a', title: 'A', output: '{"name":"x;y","n":2}' }]) };

describe('invokeOrFail', () => {
  it.each<[string, () => void, BlockResult]>([
    ['null answer', () => invoke.mockResolvedValue(null), { ok: true }],
    ['text answer', () => invoke.mockResolvedValue('done'), { ok: true, output: '{"value":"done"}' }],
    ['blank answer', () => invoke.mockResolvedValue('  '), { ok: true }],
    ['object answer', () => invoke.mockResolvedValue({ a: 1 }), { ok: true, output: '{"a":1}' }],
    ['string rejection', () => invoke.mockRejectedValue('권한이 없습니다'), { ok: false, error: '권한이 없습니다' }],
    ['Error rejection: message only', () => invoke.mockRejectedValue(new Error('exit 1: boom')), { ok: false, error: 'exit 1: boom' }],
  ])('%s', async (_n, arrange, out) => {
    arrange();
    await expect(invokeOrFail('execute_shell_command', { command: 'x' })).resolves.toEqual(out);
    expect(invoke).toHaveBeenCalledWith('execute_shell_command', { command: 'x' });
  });

  it('outside the shell refuses without calling', async () => {
    g.window = {};
    await expect(invokeOrFail('execute_shell_command', {})).resolves.toEqual({ ok: false, error: SHELL_ONLY_TEXT });
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('text modules', () => {
  it('resolve templates only when on, with a context and "{{" in the value', async () => {
    const seen: string[] = [];
    const mk = (resolveTemplates?: boolean) =>
      createTextBlockModule({ meta, icon: Icon, Fields, resolveTemplates, execute: async (b) => (seen.push(b.value), { ok: true }) });
    await mk().execute(block('n={{ $json.n }}'), ctx);
    await mk(false).execute(block('n={{ $json.n }}'), ctx);
    await mk().execute(block('n={{ $json.n }}'), {});
    expect(seen).toEqual(['n=2', 'n={{ $json.n }}', 'n={{ $json.n }}']);
    const r = await mk().execute(block('{{ nope. }}'), ctx);
    expect(r.ok).toBe(false);
    expect(!r.ok && r.error.startsWith('표현식 오류 ({{ nope. }}): ')).toBe(true);
  });

  it('text-invoke: validate, fallback text, command with resolved args', async () => {
    invoke.mockResolvedValue('ok');
    const mk = (validate?: (b: WorkflowBlock) => BlockResult | undefined) =>
      createTextInvokeBlockModule({ meta, icon: Icon, Fields, invokeCommand: 'execute_shell_command', getInvokeArgs: (b) => ({ command: b.value }), validate });
    await expect(mk().execute(block('echo {{ $json.name }}'), ctx)).resolves.toEqual({ ok: true, output: '{"value":"ok"}' });
    expect(invoke).toHaveBeenLastCalledWith('execute_shell_command', { command: 'echo x;y' });
    await expect(mk(() => ({ ok: false, error: '' })).execute(block('x'), ctx)).resolves.toEqual({ ok: false, error: '블록 검증에 실패했습니다.' });
    await expect(mk(() => ({ ok: false, error: '빈 명령' })).execute(block('x'), ctx)).resolves.toEqual({ ok: false, error: '빈 명령' });
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});

describe('parsed modules', () => {
  interface Params { a: string; n: number }
  const parse = (v: string): Params => {
    const m = /^a:([^;]*);n:(\d*)$/.exec(v);
    return m ? { a: m[1], n: Number(m[2] || 0) } : { a: 'def', n: 1 };
  };
  const serialize = (p: Params) => `a:${p.a};n:${p.n}`;
  const base = { meta: { ...meta, type: 'script' as const }, icon: Icon, defaultParams: { a: 'start', n: 3 }, parse, serialize, Fields: (_: ParsedFieldsProps<Params>) => null };

  it('default value is the serialised default params; the first edit writes the full form', () => {
    const mod = createParsedBlockModule({ ...base, invokeCommand: 'x', getInvokeArgs: () => ({}) });
    expect(mod.meta.defaultValue).toBe('a:start;n:3');
    const onChange = vi.fn();
    const el = (mod.Fields as (p: unknown) => unknown)({ value: '', disabled: false, onChange, deps: {} as BlockFieldDeps }) as unknown as { props: ParsedFieldsProps<Params> };
    expect(el.props.params).toEqual({ a: 'def', n: 1 });
    el.props.update((p) => ({ ...p, n: 9 }));
    expect(onChange).toHaveBeenCalledWith('a:def;n:9');
  });

  it('resolves after parsing, then validates, then runs its own execute or the command', async () => {
    invoke.mockResolvedValue({ done: true });
    const own = vi.fn(async (p: Params) => ({ ok: true as const, output: p.a }));
    await expect(createParsedBlockModule({ ...base, execute: own }).execute(block('a:{{ $json.n + 1 }};n:4'), ctx)).resolves.toEqual({ ok: true, output: '3' });
    const viaCommand = createParsedBlockModule({ ...base, invokeCommand: 'run_it', getInvokeArgs: (p) => ({ a: p.a }) });
    await expect(viaCommand.execute(block('a:{{ $json.name }};n:1'), ctx)).resolves.toEqual({ ok: true, output: '{"done":true}' });
    expect(invoke).toHaveBeenLastCalledWith('run_it', { a: 'x;y' });
    const noTemplates = createParsedBlockModule({ ...base, resolveTemplates: false, execute: own });
    await expect(noTemplates.execute(block('a:{{ 1 }};n:1'), ctx)).resolves.toEqual({ ok: true, output: '{{ 1 }}' });
    const invalid = createParsedBlockModule({ ...base, execute: own, validate: () => ({ ok: false }) });
    await expect(invalid.execute(block('a:x;n:1'), ctx)).resolves.toEqual({ ok: false, error: '블록 검증에 실패했습니다.' });
    const bad = await createParsedBlockModule({ ...base, execute: own }).execute(block('a:{{ nope. }};n:1'), ctx);
    expect(!bad.ok && bad.error.startsWith('표현식 오류 ({{ nope. }}): ')).toBe(true);
  });

  it('without execute or command it is misconfigured', async () => {
    await expect(createParsedBlockModule(base).execute(block(''), {})).resolves.toEqual({ ok: false, error: '블록 팩토리 설정이 올바르지 않습니다: script' });
  });
});

describe('executeBlock', () => {
  it('an unregistered type fails with its text and throws nothing', async () => {
    await expect(executeBlock(block('', 'no_such_type'), {})).resolves.toEqual({
      ok: false,
      error: '알 수 없는 블록 타입: no_such_type. src/blocks/registry 를 확인하세요.',
    });
  });
});
