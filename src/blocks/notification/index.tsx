import { Bell } from 'lucide-react';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';

export const NOTIFICATION_TITLE = 'Brackwater';

// The editor loads when such a block is first opened.
const Fields = onFirstUse<BlockFieldsProps>(() => import('./fields'));

export default createTextInvokeBlockModule({
  meta: {
    type: 'notification',
    label: '알림',
    hint: '시스템 배너',
    en: { label: 'Notification', hint: 'System banner' },
    defaultTitle: '알림',
    defaultValue: '완료되었습니다',
    group: 'input',
    release: 1,
  },
  icon: Bell,
  Fields,
  invokeCommand: 'show_notification',
  getInvokeArgs: (block) => ({ title: NOTIFICATION_TITLE, message: block.value }),
});
