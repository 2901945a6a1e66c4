import { MousePointer } from 'lucide-react';
import { parseMouseClickParams, serializeMouseClickParams, type MouseClickParams } from './model';
import { onFirstUse } from '../../lib/loadOnUse';
import { createParsedBlockModule } from '../factory';
import type { ParsedFieldsProps } from '../types';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<ParsedFieldsProps<MouseClickParams>>(() => import('./fields'));

// The numbers come from the stored value only: a template there is not a number and reads as the default.
export default createParsedBlockModule<MouseClickParams>({
  meta: {
    type: 'mouse_click',
    label: '마우스 클릭',
    hint: '좌표 클릭',
    en: { label: 'Mouse click', hint: 'Click at coordinates' },
    defaultTitle: '마우스 클릭',
    group: 'input',
    release: 1,
  },
  icon: MousePointer,
  defaultParams: { x: 540, y: 380, btn: 'left' },
  parse: parseMouseClickParams,
  serialize: serializeMouseClickParams,
  Fields,
  invokeCommand: 'move_and_click_mouse',
  getInvokeArgs: (p) => ({ x: p.x, y: p.y, button: p.btn }),
});
