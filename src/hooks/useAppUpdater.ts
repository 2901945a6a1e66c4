import { useEffect, useState, useSyncExternalStore } from 'react';
import { isNativeShell } from '../lib/shellBridge';
import { automationCheckDelayMs, createAppUpdater, type AppUpdaterDeps } from './appUpdaterStore';

// The bindings come in as chunks of their own, the first time an update is looked for.
const shellDeps: AppUpdaterDeps = {
  isNative: isNativeShell,
  loadUpdater: () => import('../lib/updater'),
  loadProcess: () => import('../lib/process'),
  autoCheckDelayMs: automationCheckDelayMs,
};

export function useAppUpdater() {
  const [updater] = useState(() => createAppUpdater(shellDeps));
  useEffect(() => updater.start(), [updater]);
  const s = useSyncExternalStore(updater.subscribe, updater.getState, updater.getState);
  return { ...s, checkForUpdate: updater.checkForUpdate, installUpdate: updater.installUpdate };
}
