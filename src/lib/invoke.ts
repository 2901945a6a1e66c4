// What a block's run (or a command standing for one) gives, and the one way a block calls the core.
import { formatStepOutput } from './expr';
import { errorText, isNativeShell, safeInvoke } from './shellBridge';

export type BlockResult = { ok: true; output?: string; branch?: string } | { ok: false; error: string };

export const SHELL_ONLY_TEXT =
  '이 블록은 데스크톱 앱에서만 실행할 수 있습니다. 터미널에서 make run 으로 앱을 열어 실행하세요.';

export async function nativeShellGuard(): Promise<BlockResult | undefined> {
  return isNativeShell() ? undefined : { ok: false, error: SHELL_ONLY_TEXT };
}

/** Calls one native command; its answer becomes the output, its rejection text the error, unchanged. */
export async function invokeOrFail(command: string, args: Record<string, unknown> = {}): Promise<BlockResult> {
  const refused = await nativeShellGuard();
  if (refused) return refused;
  try {
    const answer = await safeInvoke(command, args);
    if (answer === null || answer === undefined) return { ok: true };
    const output = formatStepOutput(answer);
    return output ? { ok: true, output } : { ok: true };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}
