// The typing block's editor: the text to type, with expressions.
import { ExprTextarea } from '../../fields/ExprField';
import type { BlockFieldsProps } from '../types';
import { TEXTAREA_CLASS } from '../../fields/ui';

export default function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return (
    <ExprTextarea
      fieldId={`keystroke-${deps.currentBlockId || 'x'}`}
      value={value}
      onChange={onChange}
      disabled={disabled}
      rows={2}
      placeholder="Hello 또는 {{ $json.title }}"
      className={TEXTAREA_CLASS}
    />
  );
}
