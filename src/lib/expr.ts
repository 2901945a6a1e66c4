// Step data handed between blocks and the {{ }} templates that read it.

export interface StepResult {
  id: string;
  title: string;
  output: string | null;
}

export interface StepEntry {
  id: string;
  title: string;
  raw: string;
  json: unknown;
}

export interface StepContext {
  steps: Record<string, StepEntry>;
  byTitle: Record<string, StepEntry>;
  prev?: StepEntry;
  $json: unknown;
  $raw: string;
}

function tryParseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

function jsonText(value: unknown): string | undefined {
  try {
    return JSON.stringify(value);
  } catch {
    return undefined;
  }
}

/** Normalises any block result into its output text. */
export function formatStepOutput(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return '';
    if (tryParseJson(trimmed).ok) return trimmed;
    return JSON.stringify({ value });
  }
  const text = jsonText(value);
  if (text !== undefined) return text;
  return JSON.stringify({ value: String(value) });
}

/** Output text back to data. */
export function parseStepOutput(text: string | null | undefined): unknown {
  const trimmed = (text ?? '').trim();
  if (!trimmed) return {};
  const parsed = tryParseJson(trimmed);
  return parsed.ok ? parsed.value : { value: trimmed };
}

// Own property even for the key "__proto__".
function put(map: Record<string, StepEntry>, key: string, entry: StepEntry) {
  if (key === '__proto__') Object.defineProperty(map, key, { value: entry, enumerable: true, writable: true, configurable: true });
  else map[key] = entry;
}

export function buildStepContext(results: StepResult[]): StepContext {
  const steps: Record<string, StepEntry> = {};
  const byTitle: Record<string, StepEntry> = {};
  let prev: StepEntry | undefined;
  for (const r of results) {
    const raw = r.output ?? '';
    const entry: StepEntry = { id: r.id, title: r.title, raw, json: parseStepOutput(raw) };
    put(steps, r.id, entry);
    const key = (r.title ?? '').trim();
    if (key && !Object.hasOwn(byTitle, key)) put(byTitle, key, entry);
    prev = entry;
  }
  const ctx: StepContext = { steps, byTitle, $json: prev ? prev.json : {}, $raw: prev ? prev.raw : '' };
  if (prev) ctx.prev = prev;
  return ctx;
}

function templateValueToText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  const text = jsonText(value);
  return text === undefined ? String(value) : text;
}

function errorText(e: unknown): string {
  if (e && typeof e === 'object' && 'message' in e && typeof (e as { message: unknown }).message === 'string') {
    return (e as { message: string }).message;
  }
  return String(e);
}

type Compiled = (steps: unknown, byTitle: unknown, prev: unknown, $json: unknown, $raw: unknown) => unknown;

// Compiled expressions by text: a workflow runs the same few expressions again and again.
const compiled = new Map<string, Compiled>();
const COMPILED_MAX = 500;

function compile(expr: string): Compiled {
  let fn = compiled.get(expr);
  if (!fn) {
    fn = new Function('steps', 'byTitle', 'prev', '$json', '$raw', '"use strict"; return (' + expr + ');') as Compiled;
    if (compiled.size >= COMPILED_MAX) compiled.clear();
    compiled.set(expr, fn);
  }
  return fn;
}

function evaluate(expr: string, ctx: StepContext): unknown {
  return compile(expr)(ctx.steps, ctx.byTitle, ctx.prev ?? null, ctx.$json, ctx.$raw);
}

/** One template expression's value (strict mode, the context's names in scope); throws on any error. */
export function evaluateExpression(expr: string, ctx: StepContext): unknown {
  return evaluate(expr, ctx);
}

const TEMPLATE = /\{\{([\s\S]*?)\}\}/g;

/**
 * Replaces every {{ }} template in one pass: text a template produced is never looked at again,
 * so step data cannot smuggle in an expression. Any error aborts the whole text.
 */
export function resolveTemplatesInString(text: string, ctx: StepContext): string {
  if (!text.includes('{{')) return text;
  return text.replace(TEMPLATE, (_m, inner: string) => {
    const expr = inner.trim();
    if (!expr) return '';
    try {
      return templateValueToText(evaluate(expr, ctx));
    } catch (e) {
      throw new Error(`표현식 오류 ({{ ${expr} }}): ${errorText(e)}`);
    }
  });
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  if (v === null || typeof v !== 'object') return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** Resolves templates in every string of a parameter value; throws on the first error. */
export function resolveParamsDeep<T>(value: T, ctx: StepContext): T {
  if (typeof value === 'string') {
    return (value.includes('{{') ? resolveTemplatesInString(value, ctx) : value) as T;
  }
  if (Array.isArray(value)) return value.map((v) => resolveParamsDeep(v, ctx)) as T;
  if (isPlainObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) {
      Object.defineProperty(out, k, { value: resolveParamsDeep(v, ctx), enumerable: true, writable: true, configurable: true });
    }
    return out as T;
  }
  return value;
}
