// The key press block's value: one chord, "modifiers:cmd,shift;key:k;code:KeyK".
import { isBlank, readPieces } from '../../lib/blockParams';

export interface ShortcutParams {
  modifiers: string[];
  key: string;
  code: string;
}

const KEYS = ['modifiers', 'key', 'code'];

export function parseShortcutParams(value: string): ShortcutParams {
  if (isBlank(value)) return { modifiers: [], key: '', code: '' };
  const m = readPieces(value, ';', 'first', KEYS);
  return {
    modifiers: (m.get('modifiers') ?? '').split(',').filter((s) => s !== ''),
    key: m.get('key') ?? '',
    code: m.get('code') ?? '',
  };
}

export function serializeShortcutParams(p: ShortcutParams): string {
  return `modifiers:${(p.modifiers ?? []).join(',')};key:${p.key ?? ''};code:${p.code ?? ''}`;
}
