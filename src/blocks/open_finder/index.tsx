import { FolderOpen } from 'lucide-react';
import { desktopFolder } from '../../lib/desktopFolder';
import { formatStepOutput } from '../../lib/expr';
import { shellQuote } from '../../lib/quoting';
import { createTextBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { BlockFieldsProps, BlockMeta } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

export const PATH_BLANK_TEXT = '열 경로를 입력하세요.';

/**
 * The command that opens a path. A path that begins with "-" would be read by open as an option (-a
 * launches an application), and a template may bring the path from outside, so such a (relative) path
 * is written as ./-…, which names the same file.
 */
export function openCommand(path: string): string {
  return `open ${shellQuote(path.startsWith('-') ? `./${path}` : path)}`;
}

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

const meta: BlockMeta = {
  type: 'open_finder',
  label: 'Finder 열기',
  hint: '경로의 폴더를 Finder로',
  en: { label: 'Open Finder', hint: 'Open a folder in Finder' },
  defaultTitle: 'Finder 열기',
  // The Desktop folder, known once the shell has answered.
  get defaultValue() {
    return desktopFolder();
  },
  group: 'app',
  release: 1,
};

export default createTextBlockModule({
  meta,
  icon: FolderOpen,
  Fields,
  async execute(block) {
    const path = block.value.trim();
    if (!path) return { ok: false, error: PATH_BLANK_TEXT };
    const r = await invokeOrFail('execute_shell_command', { command: openCommand(path) });
    return r.ok ? { ok: true, output: formatStepOutput({ ok: true, path }) } : r;
  },
});
