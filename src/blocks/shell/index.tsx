import { Terminal } from 'lucide-react';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

// Templates go into the command text as they are: writing the command is the user's part.
export default createTextInvokeBlockModule({
  meta: {
    type: 'shell',
    label: 'Shell',
    hint: '터미널 명령',
    en: { label: 'Shell', hint: 'Run a shell command' },
    defaultTitle: 'Shell',
    defaultValue: 'echo hello',
    group: 'script',
    release: 1,
  },
  icon: Terminal,
  Fields,
  invokeCommand: 'execute_shell_command',
  getInvokeArgs: (block) => ({ command: block.value }),
  validate: (block) => (block.value.trim() ? undefined : { ok: false, error: '명령어가 비어 있습니다.' }),
});
