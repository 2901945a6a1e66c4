import { execFileSync } from 'node:child_process';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../../lib/expr';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import { SHELL_ONLY_TEXT } from '../../lib/invoke';
import script, { scriptOutput } from '.';
import { buildScriptCommand, serializeScriptParams } from './model';

const g = globalThis as Record<string, unknown>;
let invoke: ReturnType<typeof vi.fn>;
beforeEach(() => {
  invoke = vi.fn();
  g.window = { __LARKSPUR__: { core: { invoke } } };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
});

const block = (runtime: 'python3' | 'bash', code: string): WorkflowBlock => ({
  id: 'b_2',
  type: 'script',
  title: '스크립트',
  value: serializeScriptParams({ runtime, code }),
  position: { x: 0, y: 0 },
});

describe('script output from the raw answer', () => {
  it.each([
    ['', '{"value":"","stdout":""}'],
    [' \n\t', '{"value":"","stdout":""}'],
    [' {"count":3}\n', '{"count":3}'],
    ['progress\n{"count":2}', '{"count":2}'],
    ['x [1,2]', '[1,2]'],
    ['ready: {"a":[1]}', '{"a":[1]}'],
    ['see [note] {"a":1}', '{"value":"see [note] {\\"a\\":1}","stdout":"see [note] {\\"a\\":1}"}'],
    ['a {bad', '{"value":"a {bad","stdout":"a {bad"}'],
    ['hello\n', '{"value":"hello","stdout":"hello"}'],
    ['42\n', '42'],
    ['"quoted"', '{"value":"quoted"}'],
    ['안녕\r\n', '{"value":"안녕","stdout":"안녕"}'],
  ])('%j', (answer, output) => {
    expect(scriptOutput(answer)).toBe(output);
  });
});

describe('script run', () => {
  it('runs the built command and reads its raw answer', async () => {
    invoke.mockResolvedValueOnce('progress\n{"count":2}\n');
    await expect(script.execute(block('bash', 'echo progress; echo \'{"count":2}\''), {})).resolves.toEqual({ ok: true, output: '{"count":2}' });
    expect(invoke).toHaveBeenCalledWith('execute_shell_command', { command: buildScriptCommand('bash', 'echo progress; echo \'{"count":2}\'') });
  });

  it('fills templates in the code, and its output feeds the next block', async () => {
    const first = buildStepContext([{ id: 'b_1', title: 'Fetch', output: '{"name":"Kim"}' }]);
    invoke.mockResolvedValueOnce('{"greeting":"hi Kim","n":3}\n');
    const r = await script.execute(block('python3', 'print("hi {{ $json.name }}")'), { stepContext: first });
    expect(invoke).toHaveBeenCalledWith('execute_shell_command', { command: buildScriptCommand('python3', 'print("hi Kim")') });
    expect(r).toEqual({ ok: true, output: '{"greeting":"hi Kim","n":3}' });

    const next = buildStepContext([{ id: 'b_2', title: '스크립트', output: r.ok ? r.output! : null }]);
    invoke.mockResolvedValueOnce('done');
    await script.execute(block('bash', 'echo {{ $json.greeting }} {{ $json.n + 1 }}'), { stepContext: next });
    expect(invoke).toHaveBeenLastCalledWith('execute_shell_command', { command: buildScriptCommand('bash', 'echo hi Kim 4') });
  });

  it.each<[string, WorkflowBlock, () => void, unknown]>([
    ['blank code', block('python3', '  \n'), () => {}, { ok: false, error: '스크립트 코드가 비어 있습니다.' }],
    ['rejection text', block('bash', 'exit 3'), () => invoke.mockRejectedValue('exit status 3'), { ok: false, error: 'exit status 3' }],
    ['Error rejection', block('bash', 'x'), () => invoke.mockRejectedValue(new Error('spawn failed')), { ok: false, error: 'spawn failed' }],
    ['null answer', block('python3', 'pass'), () => invoke.mockResolvedValue(null), { ok: true, output: '{"value":"","stdout":""}' }],
    ['shell guard', block('python3', 'print(1)'), () => (g.window = {}), { ok: false, error: SHELL_ONLY_TEXT }],
  ])('%s', async (_n, b, arrange, out) => {
    arrange();
    await expect(script.execute(b, {})).resolves.toEqual(out);
  });
});

describe('buildScriptCommand', () => {
  const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');
  const code = 'print("a\'b")\n';
  it('keeps the code only as Base64', () => {
    const b = b64(code);
    expect(buildScriptCommand('python3', code)).toBe(`python3 -c "import base64; exec(base64.b64decode('${b}').decode())"`);
    expect(buildScriptCommand('bash', code)).toBe(
      `python3 -c "import base64,subprocess,sys; c=base64.b64decode('${b}').decode(); raise SystemExit(subprocess.call(['bash','-c',c]))"`,
    );
  });

  const run = (cmd: string) => {
    try {
      return { out: execFileSync('sh', ['-c', cmd], { encoding: 'utf8' }), status: 0 };
    } catch (e) {
      return { out: String((e as { stdout?: string }).stdout ?? ''), status: (e as { status: number }).status };
    }
  };

  it('runs under sh; the bash exit status passes through', () => {
    expect(run(buildScriptCommand('python3', 'print("안녕 \'$HOME\'")\n'))).toEqual({ out: "안녕 '$HOME'\n", status: 0 });
    expect(run(buildScriptCommand('bash', 'echo "x y"; exit 7'))).toEqual({ out: 'x y\n', status: 7 });
  }, 30_000);
});
