import { Terminal } from 'lucide-react';
import { TEXTAREA_CLASS } from '../applescript';
import { ExprTextarea } from '../../components/ExprField';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';

function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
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
export default createTextInvokeBlockModule({
  meta: {
    type: 'shell',
    label: 'Shell',
    hint: '터미널 명령',
    defaultTitle: 'Shell',
    defaultValue: 'echo hello',
    group: '스크립트',
    release: 1,
  },
  icon: Terminal,
  Fields,
  invokeCommand: 'execute_shell_command',
  getInvokeArgs: (block) => ({ command: block.value }),
  validate: (block) => (block.value.trim() ? undefined : { ok: false, error: '명령어가 비어 있습니다.' }),
});
