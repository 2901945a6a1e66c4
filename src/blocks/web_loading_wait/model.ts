// The page-load wait block's value and its ways of waiting: "mode:applescript;browser:Google Chrome;timeout:25".
import { leadingInt, orDefault, readPieces } from '../../lib/blockParams';

export interface WebLoadingWaitParams {
  mode: string;
  browser: string;
  timeout: number;
}

export const MODES: readonly [string, string][] = [
  ['applescript', 'DOM 검사'],
  ['websocket', '확장 신호'],
  ['sleep', '단순 대기'],
];

const KEYS = ['mode', 'browser', 'timeout'];

export function parseWebLoadingWaitParams(value: string): WebLoadingWaitParams {
  const m = readPieces(value, ';', 'every', KEYS);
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
