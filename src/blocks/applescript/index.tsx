import { Code } from 'lucide-react';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

export const DEFAULT_APPLESCRIPT = 'tell application "Safari"\n  activate\nend tell';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

export default createTextInvokeBlockModule({
  meta: {
    type: 'applescript',
    label: 'AppleScript',
    hint: 'osascript 실행',
    defaultTitle: 'AppleScript',
    defaultValue: DEFAULT_APPLESCRIPT,
    group: '스크립트',
    release: 1,
  },
  icon: Code,
  Fields,
  invokeCommand: 'execute_applescript',
  getInvokeArgs: (block) => ({ script: block.value }),
  validate: (block) => (block.value.trim() ? undefined : { ok: false, error: '스크립트가 비어 있습니다.' }),
});
