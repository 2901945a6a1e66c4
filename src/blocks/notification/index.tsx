import { Bell } from 'lucide-react';
import { ExprTextarea } from '../../components/ExprField';
import { TEXTAREA_CLASS } from '../applescript';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';

export const NOTIFICATION_TITLE = 'Brackwater';

function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return (
    <ExprTextarea
      fieldId={`notification-${deps.currentBlockId || 'x'}`}
      value={value}
      onChange={onChange}
      disabled={disabled}
      rows={2}
      placeholder="완료되었습니다 또는 {{ $json.value }}"
      className={TEXTAREA_CLASS}
    />
  );
}

export default createTextInvokeBlockModule({
  meta: {
    type: 'notification',
    label: '알림',
    hint: '시스템 배너',
    defaultTitle: '알림',
    defaultValue: '완료되었습니다',
    group: '입력',
    release: 1,
  },
  icon: Bell,
  Fields,
  invokeCommand: 'show_notification',
  getInvokeArgs: (block) => ({ title: NOTIFICATION_TITLE, message: block.value }),
});
