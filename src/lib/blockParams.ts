// What the value codecs of the parameter blocks are made of: a block's value is one string of key:value
// pieces. Nothing is escaped: the stored format is kept as it is. Each codec lives with its block.

/** Where a piece's value ends: 'first' keeps all after the key's colon, 'every' stops at the next colon. */
export type Cut = 'first' | 'every';

/** The key:value pieces of a value, the last of a key winning; pieces without a colon are skipped. */
export function readPieces(value: string, sep: string, cut: Cut): Map<string, string> {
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
