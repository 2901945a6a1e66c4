// The AppleScript block's editor: the script, with expressions.
import { ExprTextarea } from '../../fields/ExprField';
import type { BlockFieldsProps } from '../types';
import { TEXTAREA_CLASS } from '../../fields/ui';
import { DEFAULT_APPLESCRIPT } from './model';

export default function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return (
    <ExprTextarea
      fieldId={`applescript-${deps.currentBlockId || 'x'}`}
      value={value}
      onChange={onChange}
      disabled={disabled}
      rows={3}
      placeholder={DEFAULT_APPLESCRIPT}
      className={TEXTAREA_CLASS}
    />
  );
}
