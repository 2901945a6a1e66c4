// The shell block's editor: the command, with expressions.
import { ExprTextarea } from '../../fields/ExprField';
import type { BlockFieldsProps } from '../types';
import { TEXTAREA_CLASS } from '../../fields/ui';

export default function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return (
    <ExprTextarea
      fieldId={`shell-${deps.currentBlockId || 'x'}`}
      value={value}
      onChange={onChange}
      disabled={disabled}
      rows={3}
      placeholder="echo hello 또는 echo {{ $json.value }}"
      className={TEXTAREA_CLASS}
    />
  );
}
