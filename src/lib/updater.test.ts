import { describe, expect, it } from 'vitest';
import { exit, relaunch } from './process';
import { check, headerList, type Transport } from './updater';

const META = {
  rid: 7,
  currentVersion: '0.1.0',
  version: '0.2.0',
  date: '2026-12-01T00:00:00Z',
  body: 'Fixes',
  rawJson: { version: '0.2.0' },
};

// A shell that records calls and hands out channels the test can send on.
function fakeShell(answers: Record<string, unknown> = {}) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const channels = new Map<number, { send: (m: unknown) => void; open: boolean }>();
  let nextId = 40;
  const transport: Transport = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      if (typeof a === 'function') return (a as (x: unknown) => unknown)(args);
      return a ?? null;
    },
    channel: (onMessage) => {
      const id = nextId++;
      const c = { send: onMessage, open: true };
      channels.set(id, c);
      return { id, close: () => void (c.open = false) };
    },
  };
  return { transport, calls, channels };
}

describe('updater binding', () => {
  it('check passes options with headers as name-value pairs and answers null or an Update', async () => {
    const none = fakeShell();
    await expect(check(undefined, none.transport)).resolves.toBeNull();
    await check({ headers: { Authorization: 'Bearer x', 'X-A': '1' }, timeout: 30 }, none.transport);
    await check({ headers: new Headers({ 'x-b': '2' }) }, none.transport);
    expect(none.calls).toEqual([
      ['plugin:updater|check', {}],
      ['plugin:updater|check', { headers: [['Authorization', 'Bearer x'], ['X-A', '1']], timeout: 30 }],
      ['plugin:updater|check', { headers: [['x-b', '2']] }],
    ]);
    expect(headerList([['A', 'b']])).toEqual([['A', 'b']]);

    const some = fakeShell({ 'plugin:updater|check': META });
    const u = await check(undefined, some.transport);
    expect(u).toMatchObject({ rid: 7, currentVersion: '0.1.0', version: '0.2.0', date: META.date, body: 'Fixes', rawJson: META.rawJson });
  });

  it('downloadAndInstall sends the channel and the update id, and the channel carries the events', async () => {
    const events: unknown[] = [];
    const shell = fakeShell({
      'plugin:updater|check': META,
      'plugin:updater|download_and_install': (args: { onEvent: number }) => {
        const c = shell.channels.get(args.onEvent)!;
        c.send({ event: 'Started', data: { contentLength: 10 } });
        c.send({ event: 'Progress', data: { chunkLength: 10 } });
        c.send({ event: 'Finished' });
        return null;
      },
    });
    const u = (await check(undefined, shell.transport))!;
    await u.downloadAndInstall((e) => events.push(e), { headers: { 'X-C': '3' } });
    const [, args] = shell.calls[1];
    expect(shell.calls[1][0]).toBe('plugin:updater|download_and_install');
    expect(args).toEqual({ onEvent: 40, rid: 7, headers: [['X-C', '3']] });
    expect(events.map((e) => (e as { event: string }).event)).toEqual(['Started', 'Progress', 'Finished']);
    expect(shell.channels.get(40)!.open).toBe(false);
  });

  it('install needs a download first; download keeps the bytes for install; close releases both', async () => {
    const shell = fakeShell({ 'plugin:updater|check': META, 'plugin:updater|download': 9 });
    const u = (await check(undefined, shell.transport))!;
    await expect(u.install()).rejects.toThrow('Update.install called before Update.download');
    await u.download();
    await u.close();
    const u2 = (await check(undefined, shell.transport))!;
    await u2.download();
    await u2.install();
    expect(shell.calls.slice(1)).toEqual([
      ['plugin:updater|download', { onEvent: 40, rid: 7 }],
      ['plugin:resources|close', { rid: 9 }],
      ['plugin:resources|close', { rid: 7 }],
      ['plugin:updater|check', {}],
      ['plugin:updater|download', { onEvent: 41, rid: 7 }],
      ['plugin:updater|install', { updateRid: 7, bytesRid: 9 }],
    ]);
  });

  it('a rejected download still closes its channel and passes the shell text on', async () => {
    const shell = fakeShell({
      'plugin:updater|check': META,
      'plugin:updater|download_and_install': () => Promise.reject('the update signature does not verify'),
    });
    const u = (await check(undefined, shell.transport))!;
    await expect(u.downloadAndInstall()).rejects.toBe('the update signature does not verify');
    expect([...shell.channels.values()].every((c) => !c.open)).toBe(true);
  });
});

describe('process binding', () => {
  it('exit sends the code (0 by default), relaunch restarts', async () => {
    const calls: unknown[] = [];
    const invoke = async (cmd: string, args?: Record<string, unknown>) => void calls.push(args ? [cmd, args] : [cmd]);
    await exit(undefined, invoke);
    await exit(3, invoke);
    await relaunch(invoke);
    expect(calls).toEqual([['plugin:process|exit', { code: 0 }], ['plugin:process|exit', { code: 3 }], ['plugin:process|restart']]);
  });
});
