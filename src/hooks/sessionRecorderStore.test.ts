import { describe, expect, it } from 'vitest';
import type { ShellEvent } from '../lib/shellBridge';
import type { LogType } from '../lib/log';
import { createSessionRecorder } from './sessionRecorderStore';

type Answer = unknown | ((args?: Record<string, unknown>) => unknown);

// A fake shell: answers from a table (an Error entry rejects), listeners by name, registrations that
// resolve when the test says so.
function harness(opts: { native?: boolean; answers?: Record<string, Answer>; holdListen?: boolean } = {}) {
  const logs: [string, LogType | undefined][] = [];
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const handlers = new Map<string, (e: ShellEvent) => void>();
  const pending: (() => void)[] = [];
  const answers = { list_recording_sessions: [], ...(opts.answers ?? {}) };
  const r = createSessionRecorder({
    isNative: () => opts.native ?? true,
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const a = (answers as Record<string, Answer>)[cmd];
      const v = typeof a === 'function' ? (a as (x?: Record<string, unknown>) => unknown)(args) : a;
      if (v instanceof Error) throw v;
      if (typeof v === 'string' && v.startsWith('!')) throw v.slice(1);
      return v ?? null;
    },
    listen: (name, handler) =>
      new Promise((resolve) => {
        const done = () => {
          handlers.set(name, handler);
          resolve(() => handlers.delete(name));
        };
        if (opts.holdListen) pending.push(done);
        else done();
      }),
    addLog: (m, t) => logs.push([m, t]),
  });
  const fire = (name: string, payload: unknown) => handlers.get(name)?.({ payload });
  const settle = () => new Promise((res) => setTimeout(res, 0));
  return { r, logs, calls, handlers, pending, fire, settle };
}

const meta = (id: string, extra: Record<string, unknown> = {}) => ({ id, startedAt: 1, endedAt: null, status: 'recording', eventCount: 0, ...extra });

describe('createSessionRecorder', () => {
  it('registers its three listeners in order and removes all of them, also one that arrives late', async () => {
    const h = harness({ holdListen: true });
    const stop = h.r.start();
    await h.settle();
    h.pending.shift()!(); // recording-started
    await h.settle();
    expect([...h.handlers.keys()]).toEqual(['recording-started']);
    stop(); // unmounted while recording-event is still being registered
    h.pending.shift()!();
    await h.settle();
    expect(h.handlers.size).toBe(0);
    expect(h.pending).toHaveLength(0); // recording-stopped is never asked for
    expect(h.calls.map((c) => c[0])).toEqual(['list_recording_sessions']);
  });

  it('starts, shows live events (at most 201), stops, loads and deletes, logging each step', async () => {
    let listed: unknown[] = [];
    const h = harness({
      answers: {
        start_session_recording: meta('rec_1'),
        stop_session_recording: meta('rec_1', { status: 'ready', eventCount: 3 }),
        list_recording_sessions: () => listed,
        get_recording_session: { session: meta('rec_1', { status: 'ready' }), events: [{ ts: 5, type: 'app_focus', app: 'Finder' }] },
        delete_recording_session: null,
      },
    });
    h.r.start();
    await h.settle();
    expect([...h.handlers.keys()]).toEqual(['recording-started', 'recording-event', 'recording-stopped']);

    const started = h.r.startRecording();
    expect(h.r.getState().loading).toBe(true);
    await started;
    expect(h.r.getState()).toMatchObject({ isRecording: true, activeSessionId: 'rec_1', liveEvents: [], loading: false });
    h.fire('recording-started', { sessionId: 'rec_1' });
    for (let i = 0; i < 205; i++) h.fire('recording-event', { ts: i, type: 'key_chord', keys: 'a', modifiers: [] });
    const live = h.r.getState().liveEvents;
    expect(live).toHaveLength(201);
    expect(live[0].ts).toBe(4);
    expect(live[200].ts).toBe(204);

    listed = [meta('rec_1', { status: 'ready', eventCount: 3 })];
    await h.r.stopRecording();
    expect(h.r.getState()).toMatchObject({ isRecording: false, activeSessionId: null, loading: false });
    expect(h.r.getState().sessions.map((s) => s.id)).toEqual(['rec_1']);
    h.fire('recording-stopped', { sessionId: 'rec_1', eventCount: 3 });
    h.fire('recording-stopped', {});

    await h.r.loadSession('rec_1');
    expect(h.r.getState().selectedDetail?.events[0]).toMatchObject({ type: 'app_focus', app: 'Finder', x: null });
    const loadingBefore = h.r.getState().loading;
    listed = [];
    await h.r.deleteSession('rec_other');
    expect(h.r.getState().selectedDetail).not.toBeNull();
    await h.r.deleteSession('rec_1');
    expect(h.r.getState().selectedDetail).toBeNull();
    expect(h.r.getState().loading).toBe(loadingBefore);
    expect(h.r.getState().sessions).toEqual([]);
    await h.settle();
    expect(h.logs).toEqual([
      ['녹화 세션 rec_1', 'info'],
      ['워크플로우 녹화 시작', 'system'],
      ['녹화 저장됨 (3 events)', 'success'],
      ['녹화 종료 · 이벤트 3건', 'success'],
      ['녹화 종료 · 이벤트 ?건', 'success'],
      ['녹화 세션 삭제됨', 'system'],
      ['녹화 세션 삭제됨', 'system'],
    ]);
    expect(h.calls.filter((c) => c[0] === 'delete_recording_session').map((c) => c[1])).toEqual([{ sessionId: 'rec_other' }, { sessionId: 'rec_1' }]);
  });

  it('logs each failure with the native text and leaves the state as it was', async () => {
    const h = harness({
      answers: {
        start_session_recording: '!Recording already in progress',
        stop_session_recording: new Error('No active recording'),
        get_recording_session: '!No such file or directory (os error 2)',
        delete_recording_session: '!Cannot delete the active recording session',
      },
    });
    await h.r.startRecording();
    await h.r.stopRecording();
    await h.r.loadSession('x');
    await h.r.deleteSession('x');
    expect(h.logs).toEqual([
      ['녹화 시작 실패: Recording already in progress', 'error'],
      ['녹화 종료 실패: No active recording', 'error'],
      ['세션 로드 실패: No such file or directory (os error 2)', 'error'],
      ['세션 삭제 실패: Cannot delete the active recording session', 'error'],
    ]);
    expect(h.r.getState()).toMatchObject({ isRecording: false, loading: false, selectedDetail: null });
  });

  it('outside the desktop shell only start says anything, and nothing is called', async () => {
    const h = harness({ native: false });
    h.r.start();
    await h.r.startRecording();
    await h.r.stopRecording();
    await h.r.loadSession('x');
    await h.r.deleteSession('x');
    await h.r.refreshSessions();
    expect(h.logs).toEqual([['녹화는 데스크톱 앱에서만 사용할 수 있습니다.', 'error']]);
    expect(h.calls.filter((c) => c[0] !== 'list_recording_sessions')).toEqual([]);
  });
});
