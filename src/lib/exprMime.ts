// Drag data of expression chips and text insertion at a field's selection.

export const EXPR_MIME = 'application/x-larkspur-expr';

interface DragLike {
  dataTransfer: DataTransfer | null;
}

export function setExprDragData(event: DragLike, expr: string): void {
  const dt = event.dataTransfer;
  if (!dt) return;
  dt.setData(EXPR_MIME, expr);
  dt.setData('text/plain', expr);
  dt.effectAllowed = 'copy';
}

/** The dragged expression: our own type first; plain text only when it looks like a template. */
export function readExprDragData(event: DragLike): string | null {
  const dt = event.dataTransfer;
  if (!dt) return null;
  const own = dt.getData(EXPR_MIME);
  if (own) return own;
  const plain = dt.getData('text/plain');
  if (plain && plain.includes('{{')) return plain;
  return null;
}

export interface SelectableField {
  selectionStart: number | null;
  selectionEnd: number | null;
}

/** Where an insertion into `value` lands: the field's selection, clamped; the end without a field. */
export function selectionRange(element: SelectableField | null | undefined, value: string): { start: number; end: number } {
  if (!element || element.selectionStart == null) return { start: value.length, end: value.length };
  const start = Math.max(0, Math.min(element.selectionStart, value.length));
  const endRaw = element.selectionEnd == null ? start : element.selectionEnd;
  const end = Math.max(start, Math.min(endRaw, value.length));
  return { start, end };
}

/** The value with `text` replacing the field's selection (appended when there is no field). */
export function insertAtSelection(element: SelectableField | null | undefined, value: string, text: string): string {
  const { start, end } = selectionRange(element, value);
  return value.slice(0, start) + text + value.slice(end);
}

interface CaretField {
  focus(): void;
  setSelectionRange(start: number, end: number): void;
}

/**
 * Focuses the field and puts the caret right after `text`, inserted at `start` into what is now `value`.
 * Without a start the first occurrence of the text is taken.
 */
export function placeCaretAfter(element: CaretField | null | undefined, value: string, text: string, start?: number): void {
  if (!element) return;
  const at = start ?? Math.max(0, value.indexOf(text));
  const pos = Math.min(value.length, at + text.length);
  element.focus();
  try {
    element.setSelectionRange(pos, pos);
  } catch {
    // some input types have no selection; focus is enough there
  }
}
