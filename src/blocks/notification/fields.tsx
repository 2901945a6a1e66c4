// The notification block's editor: the message, with expressions.
import { ExprTextarea } from '../../fields/ExprField';
import type { BlockFieldsProps } from '../types';
import { TEXTAREA_CLASS } from '../../fields/ui';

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
