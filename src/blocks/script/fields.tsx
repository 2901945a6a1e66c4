// The script block's editor: language and source.
import { ExprTextarea } from '../../fields/ExprField';
import type { ScriptParams } from './model';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';

const PLACEHOLDERS: Record<ScriptParams['runtime'], string> = {
  bash: '#!/bin/bash\necho hello',
  python3: '# Python\nprint("hello")',
};

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<ScriptParams>) {
  return (
    <div className="flex flex-col gap-2">
      <select
        value={params.runtime}
        disabled={disabled}
        onChange={(e) => update((p) => ({ ...p, runtime: e.target.value === 'bash' ? 'bash' : 'python3' }))}
        className={FIELD_CLASS}
      >
        <option value="python3">Python 3</option>
        <option value="bash">Bash</option>
      </select>
      <ExprTextarea
        fieldId={`script-${deps.currentBlockId || 'x'}`}
        value={params.code}
        onChange={(code) => update((p) => ({ ...p, code }))}
        disabled={disabled}
        rows={10}
        placeholder={PLACEHOLDERS[params.runtime]}
        className={FIELD_CLASS.replace('h-8', 'py-2 font-mono resize-y min-h-[160px]')}
      />
      <p className="text-[9px] text-[#8e8e93]">
        {'stdout가 다음 스텝 output이 됩니다. '}
        <code>{'{{ $json.x }}'}</code>
        {' 템플릿 지원 · Pillow 등 로컬에 설치된 패키지 사용 가능.'}
      </p>
    </div>
  );
}
