import { RefreshCw } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { sleep } from '../../lib/sleep';
import { schemaRow as row } from '../../lib/stepSchemas';
import { createTextBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';

const LEADING_NUMBER = /^\s*[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/;

/** The seconds a value asks for, read from its start ("2.5s" is 2.5); none when it is no usable number. */
export function delaySeconds(value: string): number | null {
  const m = LEADING_NUMBER.exec(value);
  if (!m) return null;
  const n = Number(m[0]);
  return Number.isFinite(n) && n >= 0 ? n : null;
}

function Fields({ value, disabled, onChange }: BlockFieldsProps) {
  return (
    <div className="flex items-center gap-2">
      <input
        type="number"
        min={0}
        step={0.5}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
        className={FIELD_CLASS.replace('w-full', 'w-24')}
      />
      <span className="text-xs text-[#8e8e93]">초</span>
    </div>
  );
}

// A stop of the run does not cut the wait short: the engine stops after this block.
export default createTextBlockModule({
  meta: {
    type: 'delay',
    label: '대기',
    hint: '초 단위 지연',
    en: { label: 'Wait', hint: 'Delay in seconds' },
    defaultTitle: '대기',
    defaultValue: '2',
    group: 'app',
    release: 1,
  },
  icon: RefreshCw,
  Fields,
  outputSchema: () => [row('seconds', 'number'), row('value', 'string')],
  async execute(block) {
    const seconds = delaySeconds(block.value);
    if (seconds === null) return { ok: false, error: `대기 시간이 올바르지 않습니다: "${block.value}"` };
    await sleep(seconds * 1000);
    return { ok: true, output: formatStepOutput({ seconds, value: `${seconds}s` }) };
  },
});
