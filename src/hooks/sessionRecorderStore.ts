import { recorderText as t } from '../i18n/recorder';
import { createExternalStore } from '../lib/externalStore';
import { errorText, listenInOrder, type ShellEvent, type Unlisten } from '../lib/shellBridge';
import type { AddLog } from '../lib/log';
import {
  answerFields,
  normalizeRecordingEvent,
  normalizeSessionMeta,
  type RecordingEventRecord,
  type RecordingSession,
  type RecordingSessionDetail,
} from '../lib/recordingRecords';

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
  const store = createExternalStore<SessionRecorderState>({
    isRecording: false,
    activeSessionId: null,
    sessions: [],
    liveEvents: [],
    selectedDetail: null,
    loading: false,
  });
  const log: AddLog = (m, type) => deps.addLog(m, type);

  function set(patch: Partial<SessionRecorderState>) {
    store.set({ ...store.getState(), ...patch });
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
      const id = answerFields(payload).sessionId;
      set({ isRecording: true, activeSessionId: typeof id === 'string' ? id : null, liveEvents: [] });
      log(t('recorder.log.started'), 'system');
    },
    'recording-event': (payload) => {
      set({ liveEvents: [...store.getState().liveEvents.slice(-LIVE_KEEP), normalizeRecordingEvent(payload)] });
    },
    'recording-stopped': (payload) => {
      const count = answerFields(payload).eventCount;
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
        log(t('recorder.log.saved', { count: Number(answerFields(answer).eventCount ?? 0) }), 'success');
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
        const a = answerFields(answer);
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
      if (store.getState().selectedDetail?.session.id === sessionId) set({ selectedDetail: null });
      await refreshSessions();
      log(t('recorder.log.deleted'), 'system');
    } catch (err) {
      log(t('recorder.log.deleteFailed', { error: errorText(err) }), 'error');
    }
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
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
