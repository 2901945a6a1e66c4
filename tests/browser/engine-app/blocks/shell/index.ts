// Test module: the shell block's road through the real factory and invokeOrFail.
import { createElement } from 'react';
import { createTextInvokeBlockModule } from '../../../../../src/blocks/factory';

export default createTextInvokeBlockModule({
  meta: { type: 'shell', label: 'Shell', hint: '터미널 명령', defaultTitle: 'Shell', defaultValue: 'echo hello', group: '스크립트' },
  icon: () => null,
  Fields: ({ value, onChange, disabled }) => createElement('textarea', { value, disabled, onChange: (e: { target: { value: string } }) => onChange(e.target.value) }),
  invokeCommand: 'execute_shell_command',
  getInvokeArgs: (block) => ({ command: block.value }),
});
