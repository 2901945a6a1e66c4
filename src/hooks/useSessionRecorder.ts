import { useEffect, useState, useSyncExternalStore } from 'react';
import type { AddLog } from '../lib/log';
import { isNativeShell, safeInvoke, safeListen } from '../lib/shellBridge';
import { createSessionRecorder } from './sessionRecorderStore';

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
