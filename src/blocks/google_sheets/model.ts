// The Sheets block's rules without React: its stored value, operations, column mappings, what a run sends.
import { buildStepContext, resolveTemplatesInString } from '../../lib/expr';
import { decodeBase64Utf8, encodeBase64Utf8, isBlank, orDefault, readPieces } from '../../lib/blockParams';

export interface SheetColumn {
  header: string;
  value: string;
  mode: 'expr' | 'text';
}

export interface GoogleSheetsParams {
  op: string;
  spreadsheetId: string;
  sheet: string;
  range: string;
  values: string;
  matchColumn: string;
  columns: SheetColumn[];
}

// ---- the stored value: "op:append_row;spreadsheetId:…;sheet:Sheet1;…;columns:<Base64 of JSON>" ----

export function encodeSheetColumns(list: SheetColumn[]): string {
  if (!list || list.length === 0) return '';
  try {
    return encodeBase64Utf8(JSON.stringify(list));
  } catch {
    return '';
  }
}

const asText = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export function decodeSheetColumns(text: string): SheetColumn[] {
  if (isBlank(text)) return [];
  try {
    const data: unknown = JSON.parse(decodeBase64Utf8(text));
    if (!Array.isArray(data)) return [];
    return data.map((el) => {
      const o = (el && typeof el === 'object' ? el : {}) as Record<string, unknown>;
      return { header: asText(o.header), value: asText(o.value), mode: o.mode === 'expr' ? 'expr' : 'text' };
    });
  } catch {
    return [];
  }
}

const KEYS = ['op', 'spreadsheetId', 'sheet', 'range', 'values', 'matchColumn', 'columns'];

export function parseGoogleSheetsParams(value: string): GoogleSheetsParams {
  const m = readPieces(value, ';', 'first', KEYS);
  return {
    op: orDefault(m.get('op'), 'append_row'),
    spreadsheetId: m.get('spreadsheetId') ?? '',
    sheet: orDefault(m.get('sheet'), 'Sheet1'),
    range: m.get('range') ?? '',
    values: m.get('values') ?? '',
    matchColumn: m.get('matchColumn') ?? '',
    columns: decodeSheetColumns(m.get('columns') ?? ''),
  };
}

export function serializeGoogleSheetsParams(p: GoogleSheetsParams): string {
  return (
    `op:${p.op};spreadsheetId:${p.spreadsheetId};sheet:${p.sheet};range:${p.range};values:${p.values};` +
    `matchColumn:${p.matchColumn};columns:${encodeSheetColumns(p.columns)}`
  );
}

// ---- operations ----

export const SHEETS_OPS = ['append_row', 'update_row', 'update_range', 'read_range', 'clear_range', 'delete_dimension'] as const;
export type SheetsOp = (typeof SHEETS_OPS)[number];

/** The labels of the operation select, in its order. */
export const OP_LABELS: Record<SheetsOp, string> = {
  append_row: '행 추가 (append)',
  update_row: '행 수정 (매칭 컬럼)',
  update_range: '범위 수정 (update range)',
  read_range: '범위 읽기 (read)',
  clear_range: '범위 지우기 (clear)',
  delete_dimension: '행 삭제 (delete rows)',
};

export const DEFAULT_SHEETS_PARAMS: GoogleSheetsParams = {
  op: 'append_row',
  spreadsheetId: '',
  sheet: 'Sheet1',
  range: 'A:Z',
  values: '',
  matchColumn: '',
  columns: [],
};

export const NOT_CONNECTED_TEXT = 'Google Sheets가 연결되지 않았습니다. 블록의 「연결」버튼으로 인증하세요.';

/** The two operations that take their values from the column mappings. */
export function isColumnOp(op: string): boolean {
  return op === 'append_row' || op === 'update_row';
}

export interface SpreadsheetItem {
  id: string;
  name: string;
}
export interface TabItem {
  title: string;
  sheetId: number;
}
export interface ColumnItem {
  index: number;
  letter: string;
  header: string;
}

const text = (v: unknown, fallback = '') => (v === undefined || v === null ? fallback : String(v));
const list = (v: unknown): Record<string, unknown>[] =>
  Array.isArray(v) ? v.map((e) => (e && typeof e === 'object' ? (e as Record<string, unknown>) : {})) : [];

export function toSpreadsheets(answer: unknown): SpreadsheetItem[] {
  return list(answer).map((e) => ({ id: text(e.id), name: text(e.name, '(제목 없음)') }));
}
export function toTabs(answer: unknown): TabItem[] {
  return list(answer).map((e) => ({ title: text(e.title), sheetId: Number(e.sheetId ?? e.sheet_id ?? 0) || 0 }));
}
export function toColumns(answer: unknown): ColumnItem[] {
  return list(answer).map((e) => ({ index: Number(e.index ?? 0) || 0, letter: text(e.letter), header: text(e.header) }));
}

/**
 * The mappings for the fetched headers, or null when the stored ones already list exactly those headers in
 * that order. Values and modes are kept by header; matchColumn stays when it is a header.
 */
export function syncColumns(params: GoogleSheetsParams, headers: string[]): GoogleSheetsParams | null {
  const stored = params.columns.map((c) => c.header);
  if (stored.length === headers.length && stored.every((h, i) => h === headers[i])) return null;
  const columns: SheetColumn[] = headers.map((header) => {
    const old = params.columns.find((c) => c.header === header);
    return { header, value: old?.value ?? '', mode: old?.mode === 'expr' ? 'expr' : 'text' };
  });
  const matchColumn = headers.includes(params.matchColumn) ? params.matchColumn : (headers[0] ?? '');
  return { ...params, columns, matchColumn };
}

/** A typed value: stored on its header (added when missing), and "{{" makes it an expression. */
export function setColumnValue(params: GoogleSheetsParams, header: string, value: string): GoogleSheetsParams {
  const expr = value.includes('{{');
  const has = params.columns.some((c) => c.header === header);
  const columns = has
    ? params.columns.map((c) => (c.header === header ? { ...c, value, mode: expr ? 'expr' : c.mode } : c))
    : [...params.columns, { header, value, mode: expr ? 'expr' : 'text' } as SheetColumn];
  return { ...params, columns };
}

export function toggleColumnMode(params: GoogleSheetsParams, header: string): GoogleSheetsParams {
  return {
    ...params,
    columns: params.columns.map((c) => (c.header === header ? { ...c, mode: c.mode === 'expr' ? 'text' : 'expr' } : c)),
  };
}

/** A field token from the upstream picker: appended to an expression, else in place of the value. */
export function insertColumnToken(params: GoogleSheetsParams, header: string, token: string): GoogleSheetsParams {
  const old = params.columns.find((c) => c.header === header)?.value ?? '';
  const value = old.includes('{{') ? old + token : token;
  const next = setColumnValue(params, header, value);
  return { ...next, columns: next.columns.map((c) => (c.header === header ? { ...c, mode: 'expr' } : c)) };
}

/** A header chip names its whole column when the range is still blank. */
export function chipRange(range: string, letter: string): string {
  return range.trim() ? range : `${letter}:${letter}`;
}

/** "(저장된 ID) " and the first 12 characters of an id the list does not hold. */
export function storedIdLabel(prefix: string, id: string): string {
  return `${prefix}${id.slice(0, 12)}…`;
}

export function errorLine(error: string, advice: string): string {
  return error.includes('권한') || error.includes('insufficient') ? error + advice : error;
}

export function validateSheets(p: GoogleSheetsParams): { ok: false; error: string } | undefined {
  if (!p.spreadsheetId.trim()) return { ok: false, error: '스프레드시트를 선택하세요.' };
  if (p.op === 'update_row' && !p.matchColumn.trim()) return { ok: false, error: 'Matching Column을 선택하세요.' };
  return undefined;
}

export type SheetsArgs = { op: string; spreadsheetId: string; sheet: string; range: string; values: string; matchColumn: string };

/**
 * What google_sheets_execute gets. With a step context the framework has resolved every template once
 * already, so values stand as they are (a resolved text is never evaluated again); without one, expression
 * values are resolved here against an empty context.
 */
export function buildSheetsArgs(p: GoogleSheetsParams, hasStepContext: boolean): { ok: true; args: SheetsArgs } | { ok: false; error: string } {
  const base = { spreadsheetId: p.spreadsheetId.trim(), sheet: p.sheet.trim() || 'Sheet1' };
  if (!isColumnOp(p.op)) {
    return { ok: true, args: { op: p.op, ...base, range: p.range.trim(), values: p.values, matchColumn: '' } };
  }
  const empty = buildStepContext([]);
  const mapped: [string, string][] = [];
  for (const c of p.columns) {
    let value = c.value ?? '';
    if (!hasStepContext && (c.mode === 'expr' || value.includes('{{'))) {
      try {
        value = resolveTemplatesInString(value, empty);
      } catch (e) {
        return { ok: false, error: e instanceof Error ? e.message : String(e) };
      }
    }
    mapped.push([c.header, value]);
  }
  if (p.op === 'append_row') {
    const row = mapped.map(([, v]) => v);
    return { ok: true, args: { op: 'append_row', ...base, range: p.range.trim() || 'A:Z', values: JSON.stringify([row]), matchColumn: '' } };
  }
  const obj: Record<string, string> = {};
  for (const [h, v] of mapped) Object.defineProperty(obj, h, { value: v, enumerable: true, writable: true, configurable: true });
  return { ok: true, args: { op: 'update_row', ...base, range: '', values: JSON.stringify(obj), matchColumn: p.matchColumn.trim() } };
}
