import { Keyboard } from 'lucide-react';
import { ExprTextarea } from '../../components/ExprField';
import { TEXTAREA_CLASS } from '../applescript';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';

function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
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

// Types whatever the value is, an empty text too.
export default createTextInvokeBlockModule({
  meta: {
    type: 'keystroke',
    label: '타이핑',
    hint: '텍스트 입력',
    defaultTitle: '타이핑',
    defaultValue: 'Hello',
    group: '입력',
    release: 1,
  },
  icon: Keyboard,
  Fields,
  invokeCommand: 'simulate_keyboard_input',
  getInvokeArgs: (block) => ({ text: block.value }),
});
