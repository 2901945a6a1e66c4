// Output hints and chip expressions for the step-data panel; each block type names its own output keys.

export interface OutputSchemaField {
  path: string;
  type: string;
  description?: string;
}

export interface OutputTreeNode {
  path: string;
  label: string;
  type: string;
  preview: string;
  source: 'output' | 'schema';
  children?: OutputTreeNode[];
}

/** One row of an output schema. */
export const schemaRow = (path: string, type: string, description?: string): OutputSchemaField =>
  description === undefined ? { path, type } : { path, type, description };

/** Rows of string keys. */
export const stringRows = (...paths: string[]) => paths.map((p) => schemaRow(p, 'string'));

/** What a block gives when its type names no keys of its own: the normalised value. */
export const PLAIN_OUTPUT_SCHEMA: readonly OutputSchemaField[] = [schemaRow('value', 'string', '정규화된 문자열 출력')];

const IDENT = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
const IDENT_WITH_INDEXES = /^[A-Za-z_$][A-Za-z0-9_$]*(\[\d+\])*$/;
const INDEXES_ONLY = /^(\[\d+\])+$/;
// One step of a path in accessor form: .name (the first without its dot), [0] or ["any key"].
const ACCESSOR_STEP = /\.?([A-Za-z_$][A-Za-z0-9_$]*)|(\[\d+\])|\[("(?:[^"\\]|\\.)*")\]/y;

/** The path of key under prefix: dotted when it is a plain name, else in bracket form (a key "a.b" or "[0]"). */
export function childPath(prefix: string, key: string): string {
  if (IDENT.test(key)) return prefix ? `${prefix}.${key}` : key;
  return `${prefix}[${JSON.stringify(key)}]`;
}

function accessorSteps(path: string): string | null {
  let out = '';
  for (let i = 0; i < path.length; ) {
    ACCESSOR_STEP.lastIndex = i;
    const m = ACCESSOR_STEP.exec(path);
    if (!m || (m[1] && i > 0 && path[i] !== '.')) return null;
    out += m[1] ? '.' + m[1] : (m[2] ?? '[' + m[3] + ']');
    i = ACCESSOR_STEP.lastIndex;
  }
  return out;
}

/** A path as a JavaScript accessor: "a.b[0]" gives ".a.b[0]", '["og:title"]' stays as it is. */
export function pathToAccessor(path: string): string {
  if (!path) return '';
  const steps = accessorSteps(path);
  if (steps != null) return steps;
  return path
    .split('.')
    .map((seg) => {
      if (IDENT_WITH_INDEXES.test(seg)) return '.' + seg;
      // A path into a bare array ("[1]") indexes the value itself.
      if (INDEXES_ONLY.test(seg)) return seg;
      return '[' + JSON.stringify(seg) + ']';
    })
    .join('');
}

export function buildChipExpression(
  blockId: string,
  path: string,
  useJson: boolean,
  opts: { title?: string; preferTitle?: boolean } = {},
): string {
  const a = pathToAccessor(path);
  if (useJson) return '{{ $json' + a + ' }}';
  // byTitle is keyed by the trimmed title.
  const title = (opts.title ?? '').trim();
  if (opts.preferTitle && title) return '{{ byTitle[' + JSON.stringify(title) + '].json' + a + ' }}';
  return '{{ steps[' + JSON.stringify(blockId) + '].json' + a + ' }}';
}

export const previousBodyExpression = '{{ $json.text || $json.html || $json.textPreview || $raw }}';

export function valueTypeName(value: unknown): string {
  if (value === null || value === undefined) return 'unknown';
  if (Array.isArray(value)) return 'array';
  const t = typeof value;
  if (t === 'object' || t === 'string' || t === 'number' || t === 'boolean') return t;
  return 'unknown';
}

export function previewValue(value: unknown, max = 48): string {
  let text: string;
  if (value === null) text = 'null';
  else if (typeof value === 'string') text = value.replace(/\s+/g, ' ');
  else if (typeof value === 'number' || typeof value === 'boolean') text = String(value);
  else {
    let json: string | undefined;
    try {
      json = JSON.stringify(value);
    } catch {
      json = undefined;
    }
    text = json ?? String(value);
  }
  return text.length > max ? text.slice(0, max) + '…' : text;
}

const isContainer = (v: unknown) => v !== null && typeof v === 'object';

export function buildOutputTree(value: unknown, maxDepth = 3, maxKeys = 24): OutputTreeNode[] {
  const node = (v: unknown, path: string, label: string, depth: number): OutputTreeNode => {
    const n: OutputTreeNode = { path, label, type: valueTypeName(v), preview: previewValue(v), source: 'output' };
    if (isContainer(v) && depth < maxDepth) n.children = walk(v, path, depth + 1);
    return n;
  };
  const walk = (v: unknown, prefix: string, depth: number): OutputTreeNode[] => {
    if (Array.isArray(v)) {
      const out = v.slice(0, 3).map((el, i) => node(el, `${prefix}[${i}]`, `[${i}]`, depth));
      if (v.length > 3) {
        out.push({ path: prefix, label: `… +${v.length - 3} more`, type: 'array', preview: '', source: 'output' });
      }
      return out;
    }
    return Object.entries(v as Record<string, unknown>)
      .slice(0, maxKeys)
      .map(([k, el]) => node(el, childPath(prefix, k), k, depth));
  };
  if (value === null || value === undefined) return [];
  // A primitive output is the value itself: its chip is {{ $json }}.
  if (!isContainer(value)) return [{ path: '', label: 'value', type: valueTypeName(value), preview: previewValue(value), source: 'output' }];
  return walk(value, '', 0);
}

export function schemaToTree(rows: readonly OutputSchemaField[]): OutputTreeNode[] {
  return rows.map((r) => ({ path: r.path, label: r.path, type: r.type, preview: r.description ?? '', source: 'schema' }));
}

export function wrapTopLevelArray(value: unknown): unknown {
  return Array.isArray(value) ? { items: value } : value;
}
