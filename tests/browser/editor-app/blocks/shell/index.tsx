// Test module: a shell command typed into an expression text area, run through the real factory.
import { Terminal } from 'lucide-react';
import { createTextInvokeBlockModule } from '../../../../../src/blocks/factory';
import { ExprTextarea } from '../../../../../src/components/ExprField';

export default createTextInvokeBlockModule({
  meta: { type: 'shell', label: 'Shell', hint: '터미널 명령', defaultTitle: 'Shell', defaultValue: 'echo hello', group: '스크립트' },
  icon: Terminal,
  Fields: ({ value, onChange, disabled }) => <ExprTextarea fieldId="shell-command" value={value} onChange={onChange} disabled={disabled} />,
  invokeCommand: 'execute_shell_command',
  getInvokeArgs: (block) => ({ command: block.value }),
});
