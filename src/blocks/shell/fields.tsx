// The shell block's editor: the command, with expressions.
import { TEXTAREA_CLASS } from '../applescript';
import { ExprTextarea } from '../../components/ExprField';
import type { BlockFieldsProps } from '../types';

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

// Templates go into the command text as they are: writing the command is the user's part.
