// The shell's process plug-in. Loaded on first need only (a chunk of its own).
import { safeInvoke } from './shellBridge';

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
const shellInvoke: Invoke = (cmd, args) => safeInvoke(cmd, args);

export async function exit(code = 0, invoke: Invoke = shellInvoke): Promise<void> {
  await invoke('plugin:process|exit', { code });
}

/** Ends this process and starts the application again. */
export async function relaunch(invoke: Invoke = shellInvoke): Promise<void> {
  await invoke('plugin:process|restart');
}
