// What the value codecs of the parameter blocks are made of: a block's value is one string of key:value
// pieces. Nothing is escaped: the stored format is kept as it is. Each codec lives with its block.

/** Where a piece's value ends: 'first' keeps all after the key's colon, 'every' stops at the next colon. */
export type Cut = 'first' | 'every';

/**
 * The key:value pieces of a value, the last of a key winning. A piece that does not begin with one of the
 * type's own keys and a colon belongs to the value before it, separator included, since nothing is
 * escaped when a value is written (a ";" in a URL or a condition); with nothing before it, it is skipped.
 */
export function readPieces(value: string, sep: string, cut: Cut, keys: readonly string[]): Map<string, string> {
  const raw: [string, string][] = [];
  for (const piece of (value ?? '').split(sep)) {
    const i = piece.indexOf(':');
    const key = i < 0 ? '' : piece.slice(0, i);
    if (i >= 0 && keys.includes(key)) raw.push([key, piece.slice(i + 1)]);
    else if (raw.length) raw[raw.length - 1][1] += sep + piece;
  }
  const map = new Map<string, string>();
  for (const [key, rest] of raw) map.set(key, cut === 'first' ? rest : rest.split(':')[0]);
  return map;
}

/** An absent or empty piece reads as the default. */
export const orDefault = (v: string | undefined, d: string) => (v === undefined || v === '' ? d : v);
export const isBlank = (v: string | null | undefined) => !v || !v.trim();

/** The whole number a piece begins with; NaN when absent or not a number. */
export function leadingInt(v: string | undefined): number {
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
