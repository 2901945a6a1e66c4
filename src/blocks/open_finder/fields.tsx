// The folder block's editor: the path, with expressions.
import { ExprInput } from '../../fields/ExprField';
import type { BlockFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';

export default function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return (
    <div className="flex flex-col gap-1.5">
      <ExprInput
        fieldId={`open-finder-${deps.currentBlockId || 'x'}`}
        value={value}
        onChange={onChange}
        disabled={disabled}
        placeholder="/Users/…/폴더 경로"
        className={FIELD_CLASS}
      />
      <p className="text-[9px] text-[#636366]">Finder에서 해당 폴더(또는 파일이 있는 위치)를 엽니다.</p>
    </div>
  );
}
