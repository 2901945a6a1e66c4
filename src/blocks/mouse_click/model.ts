// The mouse click block's value: the point and the button, "x:540,y:380,btn:left".
import { leadingInt, orDefault, readPieces } from '../../lib/blockParams';

export interface MouseClickParams {
  x: number;
  y: number;
  btn: string;
}

const KEYS = ['x', 'y', 'btn'];

export function parseMouseClickParams(value: string): MouseClickParams {
  const m = readPieces(value, ',', 'every', KEYS);
  const x = leadingInt(m.get('x'));
  const y = leadingInt(m.get('y'));
  return { x: Number.isNaN(x) ? 540 : x, y: Number.isNaN(y) ? 380 : y, btn: orDefault(m.get('btn'), 'left') };
}

export function serializeMouseClickParams(p: MouseClickParams): string {
  return `x:${p.x},y:${p.y},btn:${p.btn}`;
}
