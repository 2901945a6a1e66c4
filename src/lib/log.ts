// The log strip's records, shared by the hooks that write to it and the engine.
export type LogType = 'info' | 'success' | 'error' | 'system';
export interface LogEntry {
  id: string;
  timestamp: string;
  type: LogType;
  message: string;
}
export type AddLog = (message: string, type?: LogType) => void;
