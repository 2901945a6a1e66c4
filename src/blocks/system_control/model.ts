// The app control block's value and its actions: "app:Google Chrome;action:launch".
import { orDefault, readPieces } from '../../lib/blockParams';

export interface SystemControlParams {
  appName: string;
  action: string;
}

/** The actions of its select, by the name the native command takes. */
export const ACTIONS: readonly [string, string][] = [
  ['launch', '실행'],
  ['activate', '포커스'],
  ['maximize', '최대화'],
  ['minimize', '최소화'],
  ['terminate', '종료'],
];

const KEYS = ['app', 'action'];

export function parseSystemControlParams(value: string): SystemControlParams {
  const m = readPieces(value, ';', 'every', KEYS);
  return { appName: orDefault(m.get('app'), 'Google Chrome'), action: orDefault(m.get('action'), 'launch') };
}

export function serializeSystemControlParams(p: SystemControlParams): string {
  return `app:${p.appName};action:${p.action}`;
}
