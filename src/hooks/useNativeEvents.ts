import { useEffect, type RefObject } from 'react';
import { listenInOrder } from '../lib/shellBridge';

export interface WorkflowFiredPayload {
  workflowId?: string;
  name?: string;
}
export interface CoordinatePayload {
  x?: number;
  y?: number;
}
export interface NativeEventHandlers {
  'capture-started': () => void;
  'coordinate-captured': (p: CoordinatePayload) => void;
  'capture-cancelled': () => void;
  'schedule-fired': (p: WorkflowFiredPayload) => void;
  'hotkey-fired': (p: WorkflowFiredPayload) => void;
}
export const NATIVE_EVENTS = ['capture-started', 'coordinate-captured', 'capture-cancelled', 'schedule-fired', 'hotkey-fired'] as const;

/**
 * Registers the root's native listeners once, in order, each awaited. The handlers are read through
 * a ref, so a listener registered at the first render still reaches the latest state. A root that
 * goes away mid-registration (React's development double mount does exactly that) removes the ones
 * already registered and every one that resolves afterwards, so exactly one set stays.
 */
export function useNativeEvents(handlers: RefObject<NativeEventHandlers>) {
  useEffect(
    () =>
      listenInOrder(NATIVE_EVENTS, (name, payload) => {
        const h = handlers.current?.[name] as ((p: unknown) => void) | undefined;
        h?.(payload);
      }),
    [handlers],
  );
}
