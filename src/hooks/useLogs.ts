import { useCallback, useState } from 'react';
import type { AddLog, LogEntry, LogType } from '../lib/log';

export const FIRST_LOG: LogEntry = { id: 'l0', timestamp: nowStamp(), type: 'system', message: 'Brackwater ready' };
const KEEP = 200;

export function nowStamp(d = new Date()): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
}

/** The last 200 entries of the list followed by the new one. */
export function appendLog(list: LogEntry[], message: string, type: LogType = 'info', now = new Date()): LogEntry[] {
  const entry: LogEntry = { id: Math.random().toString(36).slice(2, 10), timestamp: nowStamp(now), type, message };
  return [...list.slice(-KEEP), entry];
}

export function useLogs() {
  const [logs, setLogs] = useState<LogEntry[]>(() => [{ ...FIRST_LOG, timestamp: nowStamp() }]);
  const addLog = useCallback<AddLog>((message, type = 'info') => {
    setLogs((list) => appendLog(list, message, type));
  }, []);
  return { logs, addLog };
}
