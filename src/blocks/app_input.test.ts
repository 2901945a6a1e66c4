// The app and input blocks over a fake bridge: what each sends to the native core, and what it refuses.
import { Bell, Command, FolderOpen, Keyboard, Monitor, MousePointer, RefreshCw, SlidersVertical } from 'lucide-react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../lib/expr';
import { desktopFolder, FALLBACK_FOLDER, loadDesktopFolder } from '../lib/desktopFolder';
import type { WorkflowBlock } from '../lib/workflowGraph';
import { delaySeconds } from './delay';
import { SHELL_ONLY_TEXT } from '../lib/invoke';
import { openCommand } from './open_finder';
import { getBlock } from './registry';
import type { BlockModule } from './types';

const g = globalThis as Record<string, unknown>;
let invoke: ReturnType<typeof vi.fn>;
beforeEach(() => {
  invoke = vi.fn().mockResolvedValue('done');
  g.window = { __LARKSPUR__: { core: { invoke } } };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const mod = (type: string) => getBlock(type) as BlockModule;
const block = (type: string, value: string): WorkflowBlock => ({ id: 'b_2', type, title: 'T', value, position: { x: 0, y: 0 } });
const run = (type: string, value: string, output = '{"n":1.5,"name":"Kim \\"K\\"","path":"/tmp/x y"}') =>
  mod(type).execute(block(type, value), { stepContext: buildStepContext([{ id: 'b_1', title: 'Prev', output }]) });

describe('catalogue', () => {
  it.each([
    ['open_app', Monitor, 'Safari'],
    ['open_finder', FolderOpen, FALLBACK_FOLDER],
    ['delay', RefreshCw, '2'],
    ['system_control', SlidersVertical, 'app:Google Chrome;action:launch'],
    ['keystroke', Keyboard, 'Hello'],
    ['shortcut', Command, 'modifiers:;key:'],
    ['mouse_click', MousePointer, 'x:540,y:380,btn:left'],
    ['notification', Bell, '완료되었습니다'],
  ])('%s has its icon and default', (type, icon, value) => {
    expect(mod(type).icon).toBe(icon);
    expect(mod(type).meta.defaultValue).toBe(value);
  });

  it('the folder default becomes the Desktop path once the shell has answered', async () => {
    invoke.mockResolvedValueOnce('/home/kim/Desktop');
    await loadDesktopFolder(undefined, () => false);
    expect(invoke).not.toHaveBeenCalled();
    await loadDesktopFolder();
    expect(invoke).toHaveBeenCalledWith('plugin:path|resolve_directory', { directory: 'desktop' });
    expect(desktopFolder()).toBe('/home/kim/Desktop');
    expect(mod('open_finder').meta.defaultValue).toBe('/home/kim/Desktop');
  });
});

describe('what each block sends', () => {
  it.each<[string, string, string, Record<string, unknown>]>([
    ['open_app', 'Safari', 'execute_applescript', { script: 'tell application "Safari" to activate' }],
    ['open_app', ' My "Q" \\ App ', 'execute_applescript', { script: 'tell application " My \\"Q\\" \\\\ App " to activate' }],
    ['open_app', '{{ $json.name }}', 'execute_applescript', { script: 'tell application "Kim \\"K\\"" to activate' }],
    ['open_finder', '  /tmp/it\'s here  ', 'execute_shell_command', { command: "open '/tmp/it'\\''s here'" }],
    ['open_finder', '{{ $json.path }}', 'execute_shell_command', { command: "open '/tmp/x y'" }],
    ['open_finder', '-a Calculator', 'execute_shell_command', { command: "open './-a Calculator'" }],
    ['system_control', 'app:Slack;action:terminate', 'control_system_app', { appName: 'Slack', action: 'terminate' }],
    ['system_control', 'app:;action:', 'control_system_app', { appName: 'Google Chrome', action: 'launch' }],
    ['system_control', 'app:a:b;action:quit', 'control_system_app', { appName: 'a', action: 'quit' }],
    ['keystroke', '', 'simulate_keyboard_input', { text: '' }],
    ['keystroke', 'hi {{ $json.name }}\n', 'simulate_keyboard_input', { text: 'hi Kim "K"\n' }],
    ['notification', '{{ $json.n * 2 }}개 완료', 'show_notification', { title: 'Brackwater', message: '3개 완료' }],
    ['shortcut', 'modifiers:cmd,,shift;key:k', 'simulate_shortcut', { modifiers: ['cmd', 'shift'], key: 'k' }],
    ['shortcut', 'modifiers:shift,cmd;key:4;code:Digit4', 'simulate_shortcut', { modifiers: ['shift', 'cmd'], key: '4', code: 'Digit4' }],
    ['shortcut', 'modifiers:;key:;code:Escape', 'simulate_shortcut', { modifiers: [], key: '', code: 'Escape' }],
    ['mouse_click', 'x:0,y:0,btn:right', 'move_and_click_mouse', { x: 0, y: 0, button: 'right' }],
    ['mouse_click', 'x:abc,y:12.7,btn:', 'move_and_click_mouse', { x: 540, y: 12, button: 'left' }],
    ['mouse_click', 'x:{{ $json.n }},y:5', 'move_and_click_mouse', { x: 540, y: 5, button: 'left' }],
  ])('%s %j', async (type, value, command, args) => {
    const r = await run(type, value);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith(command, args);
    expect(r.ok).toBe(true);
  });

  it.each([
    ['open_app', ' \t', '앱 이름이 비어 있습니다.'],
    ['open_finder', '  ', '열 경로를 입력하세요.'],
    ['open_finder', '{{ $json.missing }}', '열 경로를 입력하세요.'],
    ['system_control', 'app: ;action:launch', '앱 이름이 비어 있습니다.'],
    ['shortcut', 'modifiers:cmd;key: ;code:', '키가 비어 있습니다. 「키 입력」으로 설정하세요.'],
    ['shortcut', '', '키가 비어 있습니다. 「키 입력」으로 설정하세요.'],
  ])('%s refuses %j', async (type, value, error) => {
    await expect(run(type, value)).resolves.toEqual({ ok: false, error });
    expect(invoke).not.toHaveBeenCalled();
  });

  it('answers become output; the folder block answers with its own path', async () => {
    invoke.mockResolvedValue('Successfully typed keyboard sequence: x');
    await expect(run('keystroke', 'x')).resolves.toEqual({ ok: true, output: '{"value":"Successfully typed keyboard sequence: x"}' });
    invoke.mockResolvedValue('');
    await expect(run('open_finder', ' /tmp/a ')).resolves.toEqual({ ok: true, output: '{"ok":true,"path":"/tmp/a"}' });
  });

  it.each(['open_app', 'open_finder', 'system_control', 'keystroke', 'shortcut', 'mouse_click', 'notification'])(
    '%s passes a rejection on and is refused outside the shell',
    async (type) => {
      const value = type === 'shortcut' ? 'modifiers:cmd;key:c' : mod(type).meta.defaultValue;
      invoke.mockRejectedValueOnce('Accessibility permission is required for keyboard input. Enable it in System Settings.');
      await expect(run(type, value)).resolves.toEqual({ ok: false, error: 'Accessibility permission is required for keyboard input. Enable it in System Settings.' });
      const bad = await run(type, `${value}{{ nope. }}`);
      expect(!bad.ok && bad.error.startsWith('표현식 오류 ({{ nope. }}): ')).toBe(true);
      g.window = {};
      await expect(run(type, value)).resolves.toEqual({ ok: false, error: SHELL_ONLY_TEXT });
    },
  );
});

describe('delay', () => {
  it.each([
    ['2.5s', 2.5],
    ['0', 0],
    [' 3', 3],
    ['.5', 0.5],
    ['1e2', 100],
    ['-1', null],
    ['abc', null],
    ['', null],
    ['Infinity', null],
    ['1e400', null],
  ])('reads %j as %s', (value, seconds) => {
    expect(delaySeconds(value)).toBe(seconds);
  });

  it('waits the seconds asked, after templates are filled, and fails on a bad value', async () => {
    vi.useFakeTimers();
    let result: unknown;
    void run('delay', '{{ $json.n }}').then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(1499);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({ ok: true, output: '{"seconds":1.5,"value":"1.5s"}' });
    vi.useRealTimers();
    await expect(run('delay', '0')).resolves.toEqual({ ok: true, output: '{"seconds":0,"value":"0s"}' });
    await expect(run('delay', '-1')).resolves.toEqual({ ok: false, error: '대기 시간이 올바르지 않습니다: "-1"' });
    await expect(run('delay', 'abc')).resolves.toEqual({ ok: false, error: '대기 시간이 올바르지 않습니다: "abc"' });
    g.window = {};
    await expect(run('delay', '0')).resolves.toMatchObject({ ok: true });
  });
});

describe('open command', () => {
  it.each([
    ['/Users/kim/Desktop', "open '/Users/kim/Desktop'"],
    ["a'b", "open 'a'\\''b'"],
    ['-b com.x', "open './-b com.x'"],
    ['$(touch /tmp/p)', "open '$(touch /tmp/p)'"],
  ])('%j', (path, command) => {
    expect(openCommand(path)).toBe(command);
  });
});
