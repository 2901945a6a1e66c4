import { useEffect, useState, useSyncExternalStore } from 'react';
import { recorderText as t } from '../i18n/recorder';
import { errorText, isNativeShell, listenInOrder, safeInvoke, safeListen, type ShellEvent, type Unlisten } from '../lib/shellBridge';
import type { AddLog } from './useLogs';

export interface RecordingPermissions {
  accessibility: boolean;
  screenRecording: boolean;
  automation: boolean;
}
export interface RecordingSession {
  id: string;
  startedAt: number;
  endedAt: number | null;
  status: string;
  permissions: RecordingPermissions;
  eventCount: number;
}
/** A recorded event as the page holds it: every member null when the native record left it out. */
export interface RecordingEventRecord {
  ts: number;
  type: string;
  app: string | null;
  x: number | null;
  y: number | null;
  button: string | null;
  keys: string | null;
  modifiers: string[] | null;
  text: string | null;
  ms: number | null;
  browser: string | null;
  url: string | null;
  title: string | null;
  path: string | null;
  redacted: boolean | null;
  axRole: string | null;
  axTitle: string | null;
  domSelector: string | null;
  domText: string | null;
  domTag: string | null;
  scrollX: number | null;
  scrollY: number | null;
  pageUrl: string | null;
}
export interface RecordingSessionDetail {
  session: RecordingSession;
  events: RecordingEventRecord[];
}

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const pick = (r: Raw, ...keys: string[]): unknown => {
  for (const k of keys) if (r[k] !== undefined && r[k] !== null) return r[k];
  return null;
};

export function normalizeSessionMeta(raw: unknown): RecordingSession {
  const r = obj(raw);
  const p = obj(r.permissions);
  return {
    id: String(r.id ?? ''),
    startedAt: Number(pick(r, 'startedAt', 'started_at') ?? 0),
    endedAt: (pick(r, 'endedAt', 'ended_at') as number | null) ?? null,
    status: String(r.status ?? 'ready'),
    permissions: {
      accessibility: p.accessibility === true,
      screenRecording: (pick(p, 'screenRecording', 'screen_recording') ?? false) === true,
      automation: p.automation === true,
    },
    eventCount: Number(pick(r, 'eventCount', 'event_count') ?? 0),
  };
}

export function normalizeRecordingEvent(raw: unknown): RecordingEventRecord {
  const r = obj(raw);
  const get = <T>(...keys: string[]) => pick(r, ...keys) as T | null;
  return {
    ts: Number(r.ts ?? 0),
    type: String(pick(r, 'type', 'event_type') ?? 'unknown'),
    app: get('app'),
    x: get('x'),
    y: get('y'),
    button: get('button'),
    keys: get('keys'),
    modifiers: get('modifiers'),
    text: get('text'),
    ms: get('ms'),
    browser: get('browser'),
    url: get('url'),
    title: get('title'),
    path: get('path'),
    redacted: get('redacted'),
    axRole: get('axRole', 'ax_role'),
    axTitle: get('axTitle', 'ax_title'),
    domSelector: get('domSelector', 'dom_selector'),
    domText: get('domText', 'dom_text'),
    domTag: get('domTag', 'dom_tag'),
    scrollX: get('scrollX', 'scroll_x'),
    scrollY: get('scrollY', 'scroll_y'),
    pageUrl: get('pageUrl', 'page_url'),
  };
}

export interface SessionRecorderState {
  isRecording: boolean;
  activeSessionId: string | null;
  sessions: RecordingSession[];
  liveEvents: RecordingEventRecord[];
  selectedDetail: RecordingSessionDetail | null;
  loading: boolean;
}

export interface SessionRecorderDeps {
  isNative: () => boolean;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (e: ShellEvent) => void) => Promise<Unlisten | null>;
  addLog: AddLog;
}

/** The live list keeps the last 200 events and the new one. */
export const LIVE_KEEP = 200;
export const RECORDER_EVENTS = ['recording-started', 'recording-event', 'recording-stopped'] as const;

/** The recorder's state and operations, outside React. */
export function createSessionRecorder(deps: SessionRecorderDeps) {
  let state: SessionRecorderState = {
    isRecording: false,
    activeSessionId: null,
    sessions: [],
    liveEvents: [],
    selectedDetail: null,
    loading: false,
  };
  const listeners = new Set<() => void>();
  const log: AddLog = (m, type) => deps.addLog(m, type);

  function set(patch: Partial<SessionRecorderState>) {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  }

  async function refreshSessions(): Promise<void> {
    if (!deps.isNative()) return;
    try {
      const list = await deps.invoke('list_recording_sessions');
      if (Array.isArray(list)) set({ sessions: list.map(normalizeSessionMeta) });
    } catch (err) {
      console.error('list_recording_sessions failed:', err);
    }
  }

  const onEvent: Record<(typeof RECORDER_EVENTS)[number], (payload: unknown) => void> = {
    'recording-started': (payload) => {
      const id = obj(payload).sessionId;
      set({ isRecording: true, activeSessionId: typeof id === 'string' ? id : null, liveEvents: [] });
      log(t('recorder.log.started'), 'system');
    },
    'recording-event': (payload) => {
      set({ liveEvents: [...state.liveEvents.slice(-LIVE_KEEP), normalizeRecordingEvent(payload)] });
    },
    'recording-stopped': (payload) => {
      const count = obj(payload).eventCount;
      set({ isRecording: false, activeSessionId: null });
      log(t('recorder.log.stoppedEvent', { count: count == null ? '?' : String(count) }), 'success');
      void refreshSessions();
    },
  };

  /** Registers the three listeners in order; the returned function removes every one of them, also
   *  those whose registration finishes afterwards. */
  function start(): () => void {
    void refreshSessions();
    return listenInOrder(RECORDER_EVENTS, (name, payload) => onEvent[name](payload), deps.listen);
  }

  async function startRecording(): Promise<void> {
    if (!deps.isNative()) {
      log(t('recorder.log.desktopOnly'), 'error');
      return;
    }
    set({ loading: true });
    try {
      const answer = await deps.invoke('start_session_recording');
      if (answer) {
        const m = normalizeSessionMeta(answer);
        set({ isRecording: true, activeSessionId: m.id, liveEvents: [] });
        log(t('recorder.log.session', { id: m.id }), 'info');
      }
    } catch (err) {
      log(t('recorder.log.startFailed', { error: errorText(err) }), 'error');
    } finally {
      set({ loading: false });
    }
  }

  async function stopRecording(): Promise<void> {
    if (!deps.isNative()) return;
    set({ loading: true });
    try {
      const answer = await deps.invoke('stop_session_recording');
      if (answer) {
        set({ isRecording: false, activeSessionId: null });
        await refreshSessions();
        log(t('recorder.log.saved', { count: Number(obj(answer).eventCount ?? 0) }), 'success');
      }
    } catch (err) {
      log(t('recorder.log.stopFailed', { error: errorText(err) }), 'error');
    } finally {
      set({ loading: false });
    }
  }

  async function loadSession(sessionId: string): Promise<void> {
    if (!deps.isNative()) return;
    set({ loading: true });
    try {
      const answer = await deps.invoke('get_recording_session', { sessionId });
      if (answer) {
        const a = obj(answer);
        set({
          selectedDetail: {
            session: normalizeSessionMeta(a.session),
            events: Array.isArray(a.events) ? a.events.map(normalizeRecordingEvent) : [],
          },
        });
      }
    } catch (err) {
      log(t('recorder.log.loadFailed', { error: errorText(err) }), 'error');
    } finally {
      set({ loading: false });
    }
  }

  async function deleteSession(sessionId: string): Promise<void> {
    if (!deps.isNative()) return;
    try {
      await deps.invoke('delete_recording_session', { sessionId });
      if (state.selectedDetail?.session.id === sessionId) set({ selectedDetail: null });
      await refreshSessions();
      log(t('recorder.log.deleted'), 'system');
    } catch (err) {
      log(t('recorder.log.deleteFailed', { error: errorText(err) }), 'error');
    }
  }

  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    start,
    refreshSessions,
    startRecording,
    stopRecording,
    loadSession,
    deleteSession,
    setSelectedDetail: (d: RecordingSessionDetail | null) => set({ selectedDetail: d }),
  };
}

export type SessionRecorder = ReturnType<typeof createSessionRecorder>;

export function useSessionRecorder({ addLog }: { addLog: AddLog }) {
  const [recorder] = useState(() =>
    createSessionRecorder({ isNative: isNativeShell, invoke: safeInvoke, listen: safeListen, addLog }),
  );
  useEffect(() => recorder.start(), [recorder]);
  const s = useSyncExternalStore(recorder.subscribe, recorder.getState, recorder.getState);
  return {
    ...s,
    setSelectedDetail: recorder.setSelectedDetail,
    startRecording: recorder.startRecording,
    stopRecording: recorder.stopRecording,
    loadSession: recorder.loadSession,
    deleteSession: recorder.deleteSession,
    refreshSessions: recorder.refreshSessions,
  };
}
