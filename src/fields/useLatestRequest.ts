import { useEffect, useRef, useState } from 'react';

/** The last answer taken, the key it was asked for, and whether a request is out. */
export interface LatestAnswer<T> {
  key: string;
  value: T;
  loading: boolean;
}

export interface LatestRequest<T> {
  /** Asks; the answer (the empty value on an error) is taken only while no newer request or `cancel`
   * came after it. Resolves to what was taken, or null when it was dropped. */
  run: (key: string, ask: () => Promise<T>) => Promise<T | null>;
  /** Takes a value without asking, dropping the answer still out. */
  settle: (key: string, value: T) => void;
  /** Drops the answer still out. */
  cancel: () => void;
  /** While stopped (the component is gone) every answer is dropped. */
  start: () => void;
  stop: () => void;
}

/**
 * Numbers the requests of one list so that only the newest one's answer lands: a list asked for one
 * spreadsheet and answered after the user moved to another must not show there. `update` receives the
 * answer's changes as functions of the previous one (a React state setter does).
 */
export function createLatestRequest<T>(
  empty: T,
  update: (change: (a: LatestAnswer<T>) => LatestAnswer<T>) => void,
  onError: (e: unknown) => void,
): LatestRequest<T> {
  let newest = 0;
  let live = true;
  const idle = (a: LatestAnswer<T>) => (a.loading ? { ...a, loading: false } : a);
  return {
    async run(key, ask) {
      const n = ++newest;
      const current = () => live && n === newest;
      update((a) => (a.loading ? a : { ...a, loading: true }));
      let value = empty;
      try {
        value = await ask();
      } catch (e) {
        if (current()) onError(e);
      }
      if (!current()) return null;
      update(() => ({ key, value, loading: false }));
      return value;
    },
    settle(key, value) {
      newest++;
      update(() => ({ key, value, loading: false }));
    },
    cancel() {
      newest++;
      update(idle);
    },
    start() {
      live = true;
    },
    stop() {
      live = false;
    },
  };
}

/** One list loaded on request, held as component state; answers stop landing once the component is gone. */
export function useLatestRequest<T>(empty: T, onError: (e: unknown) => void): LatestAnswer<T> & LatestRequest<T> {
  const [answer, setAnswer] = useState<LatestAnswer<T>>(() => ({ key: '', value: empty, loading: false }));
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const [request] = useState(() => createLatestRequest(empty, setAnswer, (e) => onErrorRef.current(e)));
  useEffect(() => {
    request.start();
    return () => request.stop();
  }, [request]);
  return { ...answer, ...request };
}
