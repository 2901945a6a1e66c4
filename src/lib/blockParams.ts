// Value-string codecs of the parameter blocks. Nothing is escaped: the stored format is kept as it is.

type Cut = 'first' | 'every';

function readPieces(value: string, sep: string, cut: Cut): Map<string, string> {
  const map = new Map<string, string>();
  for (const piece of (value ?? '').split(sep)) {
    const i = piece.indexOf(':');
    if (i < 0) continue;
    const key = piece.slice(0, i);
    const val = cut === 'first' ? piece.slice(i + 1) : piece.split(':')[1];
    map.set(key, val);
  }
  return map;
}

const orDefault = (v: string | undefined, d: string) => (v === undefined || v === '' ? d : v);
const isBlank = (v: string | null | undefined) => !v || !v.trim();

function leadingInt(v: string | undefined): number {
  return v === undefined ? NaN : parseInt(v, 10);
}

// ---- Base64 over UTF-8 ----

export function encodeBase64Utf8(text: string): string {
  if (!text) return '';
  try {
    const bytes = new TextEncoder().encode(text);
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(bin);
  } catch {
    return '';
  }
}

/** Anything that is not Base64 of UTF-8 reads as itself, so hand-written plain text survives. */
export function decodeBase64Utf8(text: string): string {
  if (isBlank(text)) return '';
  try {
    const bin = atob(text);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return text;
  }
}

export interface SheetColumn {
  header: string;
  value: string;
  mode: 'expr' | 'text';
}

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

// ---- mouse_click ----

export interface MouseClickParams {
  x: number;
  y: number;
  btn: string;
}

export function parseMouseClickParams(value: string): MouseClickParams {
  const m = readPieces(value, ',', 'every');
  const x = leadingInt(m.get('x'));
  const y = leadingInt(m.get('y'));
  return { x: Number.isNaN(x) ? 540 : x, y: Number.isNaN(y) ? 380 : y, btn: orDefault(m.get('btn'), 'left') };
}

export function serializeMouseClickParams(p: MouseClickParams): string {
  return `x:${p.x},y:${p.y},btn:${p.btn}`;
}

// ---- shortcut ----

export interface ShortcutParams {
  modifiers: string[];
  key: string;
  code: string;
}

export function parseShortcutParams(value: string): ShortcutParams {
  if (isBlank(value)) return { modifiers: [], key: '', code: '' };
  const m = readPieces(value, ';', 'first');
  return {
    modifiers: (m.get('modifiers') ?? '').split(',').filter((s) => s !== ''),
    key: m.get('key') ?? '',
    code: m.get('code') ?? '',
  };
}

export function serializeShortcutParams(p: ShortcutParams): string {
  return `modifiers:${(p.modifiers ?? []).join(',')};key:${p.key ?? ''};code:${p.code ?? ''}`;
}

// ---- system_control ----

export interface SystemControlParams {
  appName: string;
  action: string;
}

export function parseSystemControlParams(value: string): SystemControlParams {
  const m = readPieces(value, ';', 'every');
  return { appName: orDefault(m.get('app'), 'Google Chrome'), action: orDefault(m.get('action'), 'launch') };
}

export function serializeSystemControlParams(p: SystemControlParams): string {
  return `app:${p.appName};action:${p.action}`;
}

// ---- web_loading_wait ----

export interface WebLoadingWaitParams {
  mode: string;
  browser: string;
  timeout: number;
}

export function parseWebLoadingWaitParams(value: string): WebLoadingWaitParams {
  const m = readPieces(value, ';', 'every');
  const t = leadingInt(m.get('timeout'));
  return {
    mode: orDefault(m.get('mode'), 'applescript'),
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    timeout: Number.isNaN(t) || t === 0 ? 20 : t,
  };
}

export function serializeWebLoadingWaitParams(p: WebLoadingWaitParams): string {
  return `mode:${p.mode};browser:${p.browser};timeout:${p.timeout}`;
}

// ---- web_navigate ----

/** The page a web_navigate block opens when its url is empty. */
export const DEFAULT_WEB_URL = 'https://www.google.com';

export interface WebNavigateParams {
  browser: string;
  url: string;
  newTab: boolean;
}

export function parseWebNavigateParams(value: string): WebNavigateParams {
  const m = readPieces(value, ';', 'first');
  const t = m.get('newTab');
  return {
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    url: orDefault(m.get('url'), DEFAULT_WEB_URL),
    newTab: t === '1' || t === 'true' || t === 'yes',
  };
}

export function serializeWebNavigateParams(p: WebNavigateParams): string {
  return `browser:${p.browser};url:${p.url};newTab:${p.newTab ? '1' : '0'}`;
}

// ---- web_extract ----

export interface WebExtractParams {
  browser: string;
  kind: string;
  selector: string;
  output: string;
}

export function parseWebExtractParams(value: string): WebExtractParams {
  const m = readPieces(value, ';', 'first');
  return {
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    kind: orDefault(m.get('kind'), 'og'),
    selector: m.get('selector') ?? '',
    output: orDefault(m.get('output'), 'log'),
  };
}

export function serializeWebExtractParams(p: WebExtractParams): string {
  return `browser:${p.browser};kind:${p.kind};selector:${p.selector};output:${p.output}`;
}

// ---- web_click ----

export interface WebClickParams {
  browser: string;
  selector: string;
  x: number;
  y: number;
  btn: string;
}

export function parseWebClickParams(value: string): WebClickParams {
  const m = readPieces(value, ';', 'first');
  const x = leadingInt(m.get('x'));
  const y = leadingInt(m.get('y'));
  return {
    browser: orDefault(m.get('browser'), 'Google Chrome'),
    selector: m.get('selector') ?? '',
    x: Number.isNaN(x) ? 0 : x,
    y: Number.isNaN(y) ? 0 : y,
    btn: orDefault(m.get('btn'), 'left'),
  };
}

export function serializeWebClickParams(p: WebClickParams): string {
  return `browser:${p.browser};selector:${p.selector};x:${p.x};y:${p.y};btn:${p.btn}`;
}

// ---- google_sheets ----

export interface GoogleSheetsParams {
  op: string;
  spreadsheetId: string;
  sheet: string;
  range: string;
  values: string;
  matchColumn: string;
  columns: SheetColumn[];
}

export function parseGoogleSheetsParams(value: string): GoogleSheetsParams {
  const m = readPieces(value, ';', 'first');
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

// ---- ai ----

export const AI_MODELS = [
  { key: 'e2b', label: 'Gemma4:e2b (Local)', modelId: 'google/gemma-4-e2b' },
  { key: 'e4b', label: 'Gemma4:e4b (Local)', modelId: 'google/gemma-4-e4b' },
] as const;

export type AiModelKey = (typeof AI_MODELS)[number]['key'];

export interface AiParams {
  model: AiModelKey;
  prompt: string;
}

export function parseAiParams(value: string): AiParams {
  if (isBlank(value)) return { model: 'e2b', prompt: '' };
  const m = readPieces(value, ';', 'first');
  return { model: m.get('model') === 'e4b' ? 'e4b' : 'e2b', prompt: decodeBase64Utf8(m.get('prompt') ?? '') };
}

export function serializeAiParams(p: AiParams): string {
  return `model:${p.model};prompt:${encodeBase64Utf8(p.prompt)}`;
}

// ---- favorite ----

export interface FavoriteParams {
  favoriteId: string;
}

export function parseFavoriteParams(value: string): FavoriteParams {
  if (isBlank(value)) return { favoriteId: '' };
  const m = readPieces(value, ';', 'first');
  return { favoriteId: m.get('favoriteId') ?? m.get('id') ?? '' };
}

export function serializeFavoriteParams(p: FavoriteParams): string {
  return `favoriteId:${p.favoriteId}`;
}

// ---- if ----

export interface IfParams {
  expression: string;
}

export function parseIfParams(value: string): IfParams {
  if (isBlank(value)) return { expression: '$json.sheetReady' };
  const m = readPieces(value, ';', 'first');
  return { expression: m.get('expression') ?? m.get('expr') ?? '' };
}

export function serializeIfParams(p: IfParams): string {
  return `expression:${p.expression}`;
}

// ---- script ----

export interface ScriptParams {
  runtime: 'python3' | 'bash';
  code: string;
}

export function parseScriptParams(value: string): ScriptParams {
  if (isBlank(value)) return { runtime: 'python3', code: 'print("hello")\n' };
  const m = readPieces(value, ';', 'first');
  return { runtime: m.get('runtime') === 'bash' ? 'bash' : 'python3', code: decodeBase64Utf8(m.get('code') ?? '') };
}

export function serializeScriptParams(p: ScriptParams): string {
  return `runtime:${p.runtime};code:${encodeBase64Utf8(p.code)}`;
}

/** The code travels only as Base64, so it never needs shell quoting; bash's exit status is passed on. */
export function buildScriptCommand(runtime: string, code: string): string {
  const b = encodeBase64Utf8(code);
  if (runtime === 'bash') {
    return `python3 -c "import base64,subprocess,sys; c=base64.b64decode('${b}').decode(); raise SystemExit(subprocess.call(['bash','-c',c]))"`;
  }
  return `python3 -c "import base64; exec(base64.b64decode('${b}').decode())"`;
}
