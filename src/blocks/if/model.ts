// The condition block's value: "expression:$json.sheetReady" (older blocks wrote "expr:").
import { isBlank, readPieces } from '../../lib/blockParams';

export interface IfParams {
  expression: string;
}

const KEYS = ['expression', 'expr'];

export function parseIfParams(value: string): IfParams {
  if (isBlank(value)) return { expression: '$json.sheetReady' };
  const m = readPieces(value, ';', 'first', KEYS);
  return { expression: m.get('expression') ?? m.get('expr') ?? '' };
}

export function serializeIfParams(p: IfParams): string {
  return `expression:${p.expression}`;
}
