import { Code } from 'lucide-react';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';
import { DEFAULT_APPLESCRIPT } from './model';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

export default createTextInvokeBlockModule({
  meta: {
    type: 'applescript',
    label: 'AppleScript',
    hint: 'osascript 실행',
    en: { label: 'AppleScript', hint: 'Run osascript' },
    defaultTitle: 'AppleScript',
    defaultValue: DEFAULT_APPLESCRIPT,
    group: 'script',
    release: 1,
  },
  icon: Code,
  Fields,
  invokeCommand: 'execute_applescript',
  getInvokeArgs: (block) => ({ script: block.value }),
  validate: (block) => (block.value.trim() ? undefined : { ok: false, error: '스크립트가 비어 있습니다.' }),
});
