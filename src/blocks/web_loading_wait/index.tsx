import { Globe } from 'lucide-react';
import { parseWebLoadingWaitParams, serializeWebLoadingWaitParams, type WebLoadingWaitParams } from './model';
import { safeInvoke } from '../../lib/shellBridge';
import { sleep } from '../../lib/sleep';
import { createParsedBlockModule } from '../factory';
import { nativeShellGuard } from '../../lib/invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

export const DOM_POLL_MS = 800;
export const SIGNAL_POLL_MS = 400;

export const DOM_TIMEOUT_TEXT = (t: number) => `DOM complete 대기 타임아웃 (${t}초). 브라우저/탭을 확인하세요.`;
export const SIGNAL_TIMEOUT_TEXT = (t: number) => `확장 프로그램 신호 타임아웃 (${t}초). 3012 브리지를 확인하세요.`;

const pause = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// The editor loads when a block of this rarely used type is first opened.
const Fields = onFirstUse<ParsedFieldsProps<WebLoadingWaitParams>>(() => import('./fields'));

// Each check is awaited before the pause, so at most one is in flight. A stop of the run does not cut
// the wait short; the engine drops the result.
async function waitForLoad(p: WebLoadingWaitParams): Promise<BlockResult> {
  const refused = await nativeShellGuard();
  if (refused) return refused;
  const deadline = Date.now() + p.timeout * 1000;
  if (p.mode === 'applescript') {
    while (Date.now() < deadline) {
      try {
        if ((await safeInvoke<boolean>('check_browser_dom_ready', { browserName: p.browser })) === true) {
          return { ok: true, output: 'DOM complete' };
        }
      } catch {
        // a browser that refuses now may answer at the next check
      }
      await pause(DOM_POLL_MS);
    }
    return { ok: false, error: DOM_TIMEOUT_TEXT(p.timeout) };
  }
  if (p.mode === 'websocket') {
    // A rejection here ends the block with its text (executeBlock turns the throw into the failure).
    await safeInvoke('reset_web_load_status');
    while (Date.now() < deadline) {
      if ((await safeInvoke<boolean>('check_web_load_status')) === true) return { ok: true, output: 'extension signal' };
      await pause(SIGNAL_POLL_MS);
    }
    return { ok: false, error: SIGNAL_TIMEOUT_TEXT(p.timeout) };
  }
  await sleep(p.timeout * 1000);
  return { ok: true, output: `slept ${p.timeout}s` };
}

export default createParsedBlockModule<WebLoadingWaitParams>({
  meta: {
    type: 'web_loading_wait',
    label: '웹 로딩 대기',
    hint: 'DOM 완료 대기',
    en: { label: 'Wait for page', hint: 'Wait until the page has loaded' },
    defaultTitle: '웹 로딩 대기',
    group: 'web',
    release: 2,
  },
  icon: Globe,
  defaultParams: { mode: 'applescript', browser: 'Google Chrome', timeout: 25 },
  parse: parseWebLoadingWaitParams,
  serialize: serializeWebLoadingWaitParams,
  Fields,
  execute: waitForLoad,
});
