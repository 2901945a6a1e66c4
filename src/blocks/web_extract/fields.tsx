// The web extract block's editor: browser, kind of information, output and an optional selector.
import { ExprInput } from '../../fields/ExprField';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import { BROWSER_OPTIONS, KINDS, OUTPUTS, type WebExtractParams } from './model';

function Options({ list }: { list: readonly [string, string][] }) {
  return (
    <>
      {list.map(([value, text]) => (
        <option key={value} value={value}>
          {text}
        </option>
      ))}
    </>
  );
}

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<WebExtractParams>) {
  const third = FIELD_CLASS.replace('w-full', 'flex-1 min-w-0');
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <select aria-label="browser" value={params.browser} disabled={disabled} onChange={(e) => update((p) => ({ ...p, browser: e.target.value }))} className={third}>
          <Options list={BROWSER_OPTIONS} />
        </select>
        <select aria-label="kind" value={params.kind} disabled={disabled} onChange={(e) => update((p) => ({ ...p, kind: e.target.value }))} className={third}>
          <Options list={KINDS} />
        </select>
        <select aria-label="output" value={params.output} disabled={disabled} onChange={(e) => update((p) => ({ ...p, output: e.target.value }))} className={third}>
          <Options list={OUTPUTS} />
        </select>
      </div>
      <ExprInput
        fieldId={`web-extract-selector-${deps.currentBlockId || 'x'}`}
        value={params.selector}
        onChange={(selector) => update((p) => ({ ...p, selector }))}
        disabled={disabled}
        placeholder="CSS 선택자 (선택, 예: article h1)"
      />
    </div>
  );
}
