// Test module: seconds in a one-line expression field.
import { Timer } from 'lucide-react';
import { createTextBlockModule } from '../../../../../src/blocks/factory';
import { ExprInput } from '../../../../../src/components/ExprField';

export default createTextBlockModule({
  meta: { type: 'delay', label: '대기', hint: '초 단위 지연', defaultTitle: '대기', defaultValue: '0', group: '앱' },
  icon: Timer,
  Fields: ({ value, onChange, disabled }) => <ExprInput fieldId="delay-seconds" value={value} onChange={onChange} disabled={disabled} />,
  execute: async (block) => ({ ok: true, output: JSON.stringify({ seconds: Number(block.value) || 0 }) }),
});
