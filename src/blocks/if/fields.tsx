// The condition block's editor: the expression and its branch labels.
import { ExprInput } from '../../fields/ExprField';
import type { IfParams } from './model';
import type { ParsedFieldsProps } from '../types';

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<IfParams>) {
  return (
    <div className="flex flex-col gap-2">
      <p className="text-[11px] text-[#c7c7cc]">
        {'조건이 참이면 '}
        <span style={{ color: '#28c840' }}>true</span>
        {' 핸들, 거짓이면'}
        {' '}
        <span style={{ color: '#ff6961' }}>false</span>
        {' 핸들로만 이어집니다.'}
      </p>
      <label className="text-[11px] text-[#8e8e93]">조건 (JS)</label>
      <ExprInput
        fieldId={`if-expr-${deps.currentBlockId}`}
        value={params.expression}
        onChange={(expression) => update((p) => ({ ...p, expression }))}
        disabled={disabled}
        placeholder="$json.sheetReady"
      />
      <p className="text-[10px] text-[#8e8e93]">
        {'예: '}
        <code>$json.sheetReady</code>
        {' · '}
        <code>{'$json.productCount > 0'}</code>
        {' · '}
        <code>!!$json.fileName</code>
      </p>
    </div>
  );
}
