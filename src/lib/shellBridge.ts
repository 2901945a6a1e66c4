// The page's only road to the native core. Outside the desktop shell (a plain browser during layout
// work) commands are simulated: they answer null and nothing native happens.
//
// Whether the bridge is there is decided before a call, from the transport itself, never from the
// text of an error: native error texts are outside data ("command not found" from a shell child,
// for one), and reading them as "bridge missing" would run a failed command a second time.

export type Unlisten = () => void;
export interface ShellEvent<T = unknown> {
  event?: string;
  payload: T;
}
type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
type Listen = (name: string, handler: (e: ShellEvent) => void) => Promise<Unlisten>;

interface LarkspurGlobal {
  core?: { invoke?: Invoke; transformCallback?: (fn: (message: unknown) => void) => number };
  event?: { listen?: Listen; unlisten?: (...a: unknown[]) => unknown };
}

// The shell marks its pages in one of three ways: its internal IPC global, its global API object,
// or an explicit flag.
const IPC_GLOBAL = '__LARKSPUR_IPC__';
const API_GLOBAL = '__LARKSPUR__';
const NATIVE_FLAG = '__LARKSPUR_NATIVE__';

function win(): (Window & Record<string, unknown>) | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as Window & Record<string, unknown>);
}

export function isNativeShell(): boolean {
  const w = win();
  if (!w) return false;
  return w[IPC_GLOBAL] != null || w[API_GLOBAL] != null || w[NATIVE_FLAG] === true;
}

function api(): LarkspurGlobal | undefined {
  const g = win()?.[API_GLOBAL];
  return g && typeof g === 'object' ? (g as LarkspurGlobal) : undefined;
}

/** Raised when the page is inside the shell but the shell's invoke transport is absent. */
export class BridgeUnavailableError extends Error {
  constructor(command: string) {
    super(`ipc unavailable: ${command}`);
    this.name = 'BridgeUnavailableError';
  }
}

export async function safeInvoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T | null> {
  if (!isNativeShell()) {
    console.info('[Simulator Invoke] Command: ' + command, args ?? {});
    return null;
  }
  const invoke = api()?.core?.invoke;
  if (typeof invoke !== 'function') {
    const err = new BridgeUnavailableError(command);
    console.error(`[invoke] ${command} failed:`, err);
    throw err;
  }
  try {
    return (await invoke(command, args ?? {})) as T;
  } catch (err) {
    // A real command failure: reported once, thrown unchanged, never retried.
    console.error(`[invoke] ${command} failed:`, err);
    throw err;
  }
}

/** A stream of messages from one native call (a download's progress): the call gets `id`, the shell
 *  calls back with each message. After close() late messages are dropped. */
export interface Channel {
  id: number;
  close(): void;
}

export function createChannel<T = unknown>(onMessage: (message: T) => void): Channel {
  const transform = api()?.core?.transformCallback;
  if (typeof transform !== 'function') throw new BridgeUnavailableError('channel');
  let open = true;
  const id = transform((m) => {
    if (open) onMessage(m as T);
  });
  return { id, close: () => void (open = false) };
}

export async function safeListen<T = unknown>(
  event: string,
  handler: (e: ShellEvent<T>) => void,
): Promise<Unlisten | null> {
  if (!isNativeShell()) return null;
  const listen = api()?.event?.listen;
  if (typeof listen !== 'function') {
    console.error(`[listen] ${event}: no event transport`);
    return null;
  }
  try {
    const off = await listen(event, handler as (e: ShellEvent) => void);
    return typeof off === 'function' ? off : null;
  } catch (err) {
    console.error(`[listen] ${event} failed:`, err);
    return null;
  }
}

/**
 * Registers one listener a name, in order, each awaited; `onEvent` gets the event's payload (null when
 * there is none). The returned function removes every one of them, also those whose registration
 * finishes afterwards, so an owner that goes away mid-registration leaves none behind.
 */
export function listenInOrder<N extends string>(
  names: readonly N[],
  onEvent: (name: N, payload: unknown) => void,
  listen: (name: N, handler: (e: ShellEvent) => void) => Promise<Unlisten | null> = safeListen,
): () => void {
  let gone = false;
  const offs: Unlisten[] = [];
  void (async () => {
    for (const name of names) {
      if (gone) break;
      const off = await listen(name, (e) => {
        if (!gone) onEvent(name, e?.payload ?? null);
      });
      if (!off) continue;
      if (gone) off();
      else offs.push(off);
    }
  })();
  return () => {
    gone = true;
    offs.splice(0).forEach((off) => off());
  };
}

/** Error text for the log: an Error's message, a string unchanged, anything else as JSON. */
export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  try {
    const s = JSON.stringify(err);
    return s === undefined ? String(err) : s;
  } catch {
    return String(err);
  }
}
