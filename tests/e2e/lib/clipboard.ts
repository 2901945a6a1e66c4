// The X clipboard filled by another client: build/bin/clipboard owns the selection until it is killed.
import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';

import { ROOT } from './app';

export const CLIPBOARD = path.join(ROOT, 'build/bin/clipboard');

/** Offers text on the clipboard from a process of its own; resolves once it owns the selection. */
export async function offerClipboardText(text: string, owners: ChildProcess[]): Promise<void> {
  const owner = spawn(CLIPBOARD, ['set', text], { stdio: ['ignore', 'pipe', 'inherit'] });
  owners.push(owner);
  await new Promise<void>((resolve) => owner.stdout!.once('data', () => resolve()));
}
