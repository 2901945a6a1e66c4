import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { LogType } from '../lib/log';
import { isNativeShell, safeInvoke } from '../lib/shellBridge';
import { createSystemEnv } from './systemEnvStore';

export function useSystemEnv({
  addLog,
  setShowSettings,
}: {
  addLog: (message: string, type?: LogType) => void;
  setShowSettings: (open: boolean) => void;
}) {
  // Callbacks through refs: the store is made once and must always reach the latest ones.
  const addLogRef = useRef(addLog);
  const showRef = useRef(setShowSettings);
  addLogRef.current = addLog;
  showRef.current = setShowSettings;
  const [env] = useState(() =>
    createSystemEnv({
      invoke: (cmd, args) => safeInvoke(cmd, args),
      isNative: isNativeShell,
      addLog: (m, t) => addLogRef.current(m, t),
      openSettings: () => showRef.current(true),
    }),
  );
  useEffect(() => env.start(), [env]);
  const s = useSyncExternalStore(env.subscribe, env.getState, env.getState);
  return {
    ...s,
    setInstalledApps: env.setInstalledApps,
    checkRealPermissions: env.refresh,
    requestPermission: env.requestPermission,
  };
}
