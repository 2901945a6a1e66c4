// Which rows of a long list of equal rows a scrolled viewport shows, so that only those are drawn. One row
// may be taller than the rest (the one with its delete confirmation open).

export interface ListWindowInput {
  count: number;
  rowHeight: number;
  scrollTop: number;
  viewportHeight: number;
  /** Rows drawn beyond each edge of the view. */
  overscan: number;
  /** The taller row, -1 for none, and by how much it is taller. */
  tallIndex?: number;
  tallExtra?: number;
}

export interface ListWindow {
  /** The rows drawn: [start, end). */
  start: number;
  end: number;
  /** The space left above and below them. */
  before: number;
  after: number;
}

export function listWindow(p: ListWindowInput): ListWindow {
  const { count, overscan } = p;
  const row = Math.max(1, p.rowHeight);
  const tall = p.tallIndex !== undefined && p.tallIndex >= 0 && p.tallIndex < count ? p.tallIndex : -1;
  const extra = tall >= 0 ? Math.max(0, p.tallExtra ?? 0) : 0;
  const offset = (i: number) => i * row + (tall >= 0 && i > tall ? extra : 0);
  // The row that covers position y (clamped to the list).
  const rowAt = (y: number) => {
    let i = Math.floor(Math.max(0, y) / row);
    if (tall >= 0 && i > tall) i = y < offset(tall + 1) ? tall : tall + 1 + Math.floor((y - offset(tall + 1)) / row);
    return Math.min(Math.max(0, count - 1), i);
  };
  if (count === 0) return { start: 0, end: 0, before: 0, after: 0 };
  const first = rowAt(p.scrollTop);
  const last = rowAt(p.scrollTop + Math.max(0, p.viewportHeight));
  const start = Math.max(0, first - overscan);
  const end = Math.min(count, last + 1 + overscan);
  return { start, end, before: offset(start), after: offset(count) - offset(end) };
}
