// The notification block's editor: the message, with expressions.
import { ExprTextarea } from '../../components/ExprField';
import { TEXTAREA_CLASS } from '../applescript';
import type { BlockFieldsProps } from '../types';

export default function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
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
