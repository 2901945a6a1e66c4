import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeUnavailableError, createChannel, errorText, isNativeShell, safeInvoke, safeListen } from './shellBridge';

const g = globalThis as Record<string, unknown>;

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
});

describe('isNativeShell', () => {
  it.each([
    ['no window at all', undefined, false],
    ['a plain browser page', {}, false],
    ['the global API object', { __LARKSPUR__: {} }, true],
    ['the internal IPC global', { __LARKSPUR_IPC__: {} }, true],
    ['the native flag', { __LARKSPUR_NATIVE__: true }, true],
    ['a false flag only', { __LARKSPUR_NATIVE__: false }, false],
  ])('%s', (_name, w, expected) => {
    if (w !== undefined) g.window = w;
    expect(isNativeShell()).toBe(expected);
  });
});

describe('safeInvoke', () => {
  it('answers null in browser mode, logs the simulated call and never throws', async () => {
    g.window = {};
    await expect(safeInvoke('save_workflows', { workflows: [] })).resolves.toBeNull();
    expect(console.info).toHaveBeenCalledWith('[Simulator Invoke] Command: save_workflows', { workflows: [] });
  });

  it('passes command and arguments to the shell and answers its result', async () => {
    const invoke = vi.fn().mockResolvedValue({ ok: 1 });
    g.window = { __LARKSPUR__: { core: { invoke } } };
    await expect(safeInvoke('get_app_identity')).resolves.toEqual({ ok: 1 });
    expect(invoke).toHaveBeenCalledWith('get_app_identity', {});
  });

  it.each([
    ['a shell child error', 'sh: foo: command not found'],
    ['an unknown command', 'command nope not found'],
    ['a plugin text', 'plugin not allowed'],
    ['an ordinary failure', 'Accessibility permission missing'],
  ])('throws %s unchanged and calls the command exactly once', async (_n, text) => {
    const invoke = vi.fn().mockRejectedValue(text);
    g.window = { __LARKSPUR__: { core: { invoke } } };
    await expect(safeInvoke('run_shell_command', { command: 'foo' })).rejects.toBe(text);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('refuses clearly when the page is marked native but has no invoke transport', async () => {
    g.window = { __LARKSPUR_NATIVE__: true };
    await expect(safeInvoke('load_workflows')).rejects.toThrow('ipc unavailable: load_workflows');
  });
});

describe('safeListen', () => {
  it('answers null in browser mode', async () => {
    g.window = {};
    await expect(safeListen('hotkey-fired', () => {})).resolves.toBeNull();
  });

  it('registers through the shell and hands back its unlisten function', async () => {
    const off = vi.fn();
    const listen = vi.fn().mockResolvedValue(off);
    g.window = { __LARKSPUR__: { event: { listen } } };
    const handler = vi.fn();
    const un = await safeListen('schedule-fired', handler);
    expect(listen).toHaveBeenCalledWith('schedule-fired', handler);
    un!();
    expect(off).toHaveBeenCalled();
  });

  it('answers null when registration fails or there is no event transport', async () => {
    g.window = { __LARKSPUR__: { event: { listen: vi.fn().mockRejectedValue('boom') } } };
    await expect(safeListen('x', () => {})).resolves.toBeNull();
    g.window = { __LARKSPUR__: {} };
    await expect(safeListen('x', () => {})).resolves.toBeNull();
  });
});

describe('createChannel', () => {
  it('registers a callback with the shell and drops messages after close', () => {
    const fns: ((m: unknown) => void)[] = [];
    g.window = { __LARKSPUR__: { core: { transformCallback: (fn: (m: unknown) => void) => fns.push(fn) + 10 } } };
    const got: unknown[] = [];
    const ch = createChannel((m) => got.push(m));
    expect(ch.id).toBe(11);
    fns[0]({ event: 'Started' });
    ch.close();
    fns[0]({ event: 'Finished' });
    expect(got).toEqual([{ event: 'Started' }]);
  });

  it('needs the shell transport', () => {
    g.window = { __LARKSPUR__: { core: {} } };
    expect(() => createChannel(() => {})).toThrow(BridgeUnavailableError);
  });
});

it.each([
  [new Error('bad'), 'bad'],
  ['plain', 'plain'],
  [{ code: 3 }, '{"code":3}'],
  [undefined, 'undefined'],
])('errorText(%s)', (err, text) => {
  expect(errorText(err)).toBe(text);
});
