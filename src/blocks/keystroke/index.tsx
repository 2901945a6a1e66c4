import { Keyboard } from 'lucide-react';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

// Types whatever the value is, an empty text too.
export default createTextInvokeBlockModule({
  meta: {
    type: 'keystroke',
    label: '타이핑',
    hint: '텍스트 입력',
    en: { label: 'Type', hint: 'Type text' },
    defaultTitle: '타이핑',
    defaultValue: 'Hello',
    group: 'input',
    release: 1,
  },
  icon: Keyboard,
  Fields,
  invokeCommand: 'simulate_keyboard_input',
  getInvokeArgs: (block) => ({ text: block.value }),
});
