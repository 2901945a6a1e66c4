// A value kept outside React, in the shape useSyncExternalStore reads: the current state, its replacement,
// and the listeners told of each replacement.

export interface ExternalStore<S> {
  getState: () => S;
  /** Replaces the state and tells every listener, also when the new state equals the old one. */
  set: (next: S) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createExternalStore<S>(initial: S): ExternalStore<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    set(next) {
      state = next;
      // A copy: a listener may unsubscribe itself or another while it is told.
      for (const l of [...listeners]) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}
