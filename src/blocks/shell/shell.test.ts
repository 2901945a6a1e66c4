import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../../lib/expr';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import applescript from '../applescript';
import clipboard from '../clipboard_image_check';
import { SHELL_ONLY_TEXT } from '../../lib/invoke';
import shell from '.';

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

const block = (type: string, value: string): WorkflowBlock => ({ id: 'b_2', type, title: 'T', value, position: { x: 0, y: 0 } });
const ctx = { stepContext: buildStepContext([{ id: 'b_1', title: 'Fetch', output: '{"name":"Kim 영희","n":2}' }]) };

describe('applescript and shell', () => {
  it.each([
    [applescript, 'execute_applescript', 'script', '스크립트가 비어 있습니다.'],
    [shell, 'execute_shell_command', 'command', '명령어가 비어 있습니다.'],
  ] as const)('%#: blank refused, templates filled, answer and rejection passed on', async (mod, command, key, blankText) => {
    const type = mod.meta.type;
    await expect(mod.execute(block(type, ' \n\t'), ctx)).resolves.toEqual({ ok: false, error: blankText });
    // a template that gives nothing is blank as well
    await expect(mod.execute(block(type, '{{ $json.missing }}'), ctx)).resolves.toEqual({ ok: false, error: blankText });
    expect(invoke).not.toHaveBeenCalled();

    invoke.mockResolvedValueOnce('hi Kim 영희\n');
    await expect(mod.execute(block(type, 'say {{ $json.name }} x{{ $json.n * 2 }}'), ctx)).resolves.toEqual({
      ok: true,
      output: '{"value":"hi Kim 영희\\n"}',
    });
    expect(invoke).toHaveBeenLastCalledWith(command, { [key]: 'say Kim 영희 x4' });

    invoke.mockResolvedValueOnce('{"count":3}');
    await expect(mod.execute(block(type, 'x'), ctx)).resolves.toEqual({ ok: true, output: '{"count":3}' });

    invoke.mockRejectedValueOnce('exit status 2: no such file');
    await expect(mod.execute(block(type, 'x'), ctx)).resolves.toEqual({ ok: false, error: 'exit status 2: no such file' });

    const bad = await mod.execute(block(type, 'echo {{ nope. }}'), ctx);
    expect(!bad.ok && bad.error.startsWith('표현식 오류 ({{ nope. }}): ')).toBe(true);

    g.window = {};
    await expect(mod.execute(block(type, 'x'), ctx)).resolves.toEqual({ ok: false, error: SHELL_ONLY_TEXT });
  });
});

describe('clipboard_image_check', () => {
  it.each<[string, () => void, unknown]>([
    ['image', () => invoke.mockResolvedValue(true), { ok: true, output: '{"ok":true,"kind":"image"}' }],
    ['no image', () => invoke.mockResolvedValue(false), { ok: false, error: '클립보드에 이미지가 없습니다. 이미지를 복사한 뒤 다시 실행하세요.' }],
    ['odd answer', () => invoke.mockResolvedValue('true'), { ok: false, error: '클립보드에 이미지가 없습니다. 이미지를 복사한 뒤 다시 실행하세요.' }],
    ['text rejection', () => invoke.mockRejectedValue('클립보드를 읽을 수 없습니다'), { ok: false, error: '클립보드를 읽을 수 없습니다' }],
    ['Error rejection', () => invoke.mockRejectedValue(new Error('boom')), { ok: false, error: 'boom' }],
  ])('%s', async (_n, arrange, out) => {
    arrange();
    await expect(clipboard.execute(block('clipboard_image_check', 'ignored {{ nope. }}'), {})).resolves.toEqual(out);
    expect(invoke).toHaveBeenCalledWith('clipboard_has_image', {});
  });

  it('outside the shell refuses before asking', async () => {
    g.window = {};
    await expect(clipboard.execute(block('clipboard_image_check', ''), {})).resolves.toEqual({ ok: false, error: SHELL_ONLY_TEXT });
  });
});
