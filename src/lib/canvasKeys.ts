// The canvas keyboard table: which action a key press means, decided without touching the DOM.

export interface KeyPress {
  key: string;
  meta: boolean;
  ctrl: boolean;
  inField: boolean;
}

export interface CanvasKeyState {
  dialogOpen: boolean;
  /** Another dialog (settings, help, favourites, …) lies over the canvas: its keys are not the canvas's. */
  otherDialogOpen?: boolean;
  selectedNodes: number;
  selectedEdges: number;
}

export type CanvasKeyAction =
  | 'none'
  | 'closeDialog'
  | 'selectAll'
  | 'copy'
  | 'paste'
  | 'deleteEdges'
  | 'deleteNodes'
  | 'openDialog';

/** The action and whether the browser's own handling of the key is prevented. */
export function canvasKeyAction(press: KeyPress, state: CanvasKeyState): { action: CanvasKeyAction; prevent: boolean } {
  const none = { action: 'none' as const, prevent: false };
  if (press.inField || state.otherDialogOpen) return none;
  if (state.dialogOpen) return press.key === 'Escape' ? { action: 'closeDialog', prevent: false } : none;
  const mod = press.meta || press.ctrl;
  if (mod && press.key === 'a') return { action: 'selectAll', prevent: true };
  if (mod && press.key === 'c') return state.selectedNodes > 0 ? { action: 'copy', prevent: true } : none;
  if (mod && press.key === 'v') return { action: 'paste', prevent: true };
  if (press.key === 'Delete' || press.key === 'Backspace') {
    if (state.selectedEdges > 0) return { action: 'deleteEdges', prevent: true };
    if (state.selectedNodes > 0) return { action: 'deleteNodes', prevent: true };
    return none;
  }
  if (press.key === 'Enter' && state.selectedNodes === 1) return { action: 'openDialog', prevent: true };
  return none;
}

interface ElementLike {
  closest?(selector: string): unknown;
  isContentEditable?: boolean;
}

/** True for an input, text area, select or editable element, or anything inside one. */
export function isFieldTarget(target: unknown): boolean {
  if (!target || typeof target !== 'object') return false;
  const el = target as ElementLike;
  if (el.isContentEditable) return true;
  if (typeof el.closest !== 'function') return false;
  return el.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') != null;
}
