// The web click block's value: "browser:Google Chrome;selector:#go;x:0;y:0;btn:left".
import { leadingInt, orDefault, readPieces } from '../../lib/blockParams';

export interface WebClickParams {
  browser: string;
  selector: string;
  x: number;
  y: number;
  btn: string;
}

const KEYS = ['browser', 'selector', 'x', 'y', 'btn'];

export function parseWebClickParams(value: string): WebClickParams {
  const m = readPieces(value, ';', 'first', KEYS);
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
