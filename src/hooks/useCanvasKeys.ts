// The canvas's keys on the window: `lib/canvasKeys` decides what a press means, this runs it.
import { useEffect, useEffectEvent } from 'react';
import { canvasKeyAction, isFieldTarget, type CanvasKeyAction } from '../lib/canvasKeys';

export interface CanvasKeyContext {
  /** The canvas's own block editor is open. */
  dialogOpen: boolean;
  selectedNodes: number;
  selectedEdges: number;
}

export type CanvasKeyHandlers = Record<Exclude<CanvasKeyAction, 'none'>, () => void>;

export function useCanvasKeys(context: CanvasKeyContext, handlers: CanvasKeyHandlers): void {
  const onKeyDown = useEffectEvent((e: KeyboardEvent) => {
    const { action, prevent } = canvasKeyAction(
      { key: e.key, meta: e.metaKey, ctrl: e.ctrlKey, inField: isFieldTarget(e.target) },
      { ...context, otherDialogOpen: document.querySelector('[aria-modal="true"]:not(.node-detail)') != null },
    );
    if (prevent) e.preventDefault();
    if (action !== 'none') handlers[action]();
  });
  useEffect(() => {
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
