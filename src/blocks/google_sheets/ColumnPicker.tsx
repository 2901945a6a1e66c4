// The columns of the tab's header row: the column a row update matches on, the value sent to each
// column, and the header chips that fill a range.
import { ExprInput } from '../../fields/ExprField';
import { PrevOutputPicker } from '../../fields/PrevOutputPicker';
import { googleText as t } from '../../i18n/google';
import type { BlockFieldDeps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import type { ColumnItem, SheetColumn } from './model';

const LABEL = 'text-[11px] text-[#8e8e93]';

export function MatchColumnPicker({
  value,
  choices,
  disabled,
  onChange,
}: {
  value: string;
  choices: string[];
  disabled: boolean;
  onChange: (header: string) => void;
}) {
  return (
    <div className="flex flex-col gap-1">
      <label className={LABEL}>{t('sheets.matchColumn')}</label>
      <select className={FIELD_CLASS} data-testid="sheets-match-column" value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        <option value="">{t('sheets.pickMatchColumn')}</option>
        {choices.map((h) => (
          <option key={h} value={h}>
            {h}
          </option>
        ))}
      </select>
    </div>
  );
}

export interface ColumnMappingsProps {
  columns: SheetColumn[];
  loading: boolean;
  disabled: boolean;
  deps: Pick<BlockFieldDeps, 'workflowBlocks' | 'currentBlockId'>;
  /** The header whose field an inserted step output goes to: the one focused last. */
  focused: string | null;
  onFocus: (header: string) => void;
  onInsert: (header: string, token: string) => void;
  onToggleMode: (header: string) => void;
  onValue: (header: string, value: string) => void;
}

export function ColumnMappings({ columns, loading, disabled, deps, focused, onFocus, onInsert, onToggleMode, onValue }: ColumnMappingsProps) {
  return (
    <div className="flex flex-col gap-1.5">
      <PrevOutputPicker
        workflowBlocks={deps.workflowBlocks}
        currentBlockId={deps.currentBlockId}
        disabled={disabled || focused === null}
        onInsert={(token) => {
          if (focused !== null) onInsert(focused, token);
        }}
      />
      <div className={LABEL}>
        {t('sheets.valuesToSend')}
        {loading ? t('sheets.loadingColumns') : ''}
      </div>
      <div className="flex max-h-56 flex-col gap-1.5 overflow-y-auto pr-1" data-testid="sheets-columns">
        {columns.length === 0 ? (
          <p className="text-[11px] text-[#6e6e73]">{t('sheets.noColumns')}</p>
        ) : (
          columns.map((c) => (
            <div key={c.header} className="flex items-center gap-2" data-testid="sheets-column" data-header={c.header}>
              <span className="w-24 shrink-0 truncate text-[11px] text-[#c7c7cc]" title={c.header}>
                {c.header}
              </span>
              <button
                type="button"
                title={t('sheets.modeTitle')}
                data-testid="sheets-column-mode"
                data-mode={c.mode}
                disabled={disabled}
                onClick={() => onToggleMode(c.header)}
                className={`h-6 shrink-0 rounded px-1.5 font-mono text-[10px] ring-1 disabled:opacity-50 ${
                  c.mode === 'expr' ? 'bg-[#64d2ff]/15 text-[#64d2ff] ring-[#64d2ff]/30' : 'bg-white/[0.04] text-[#8e8e93] ring-white/10'
                }`}
              >
                js
              </button>
              <ExprInput
                fieldId={`sheets-col-${deps.currentBlockId || 'x'}-${c.header}`}
                value={c.value}
                disabled={disabled}
                placeholder={c.mode === 'expr' ? t('sheets.exprPlaceholder') : t('sheets.valuePlaceholder')}
                onFocusExtra={() => onFocus(c.header)}
                onChange={(value) => onValue(c.header, value)}
              />
            </div>
          ))
        )}
      </div>
      <p className="text-[10px] text-[#6e6e73]">
        {t('sheets.exprHint')}
        <code>{'{{ $json.field }}'}</code>
        {' · '}
        <code>{"{{ ($json.x || '').toUpperCase() }}"}</code>
      </p>
    </div>
  );
}

export function HeaderChips({ columns, disabled, onPick }: { columns: ColumnItem[]; disabled: boolean; onPick: (letter: string) => void }) {
  return (
    <div className="rounded-lg bg-white/[0.03] p-2 ring-1 ring-white/[0.06]">
      <div className={`${LABEL} mb-1`}>{t('sheets.headerChips')}</div>
      <div className="flex flex-wrap gap-1" data-testid="sheets-header-chips">
        {columns.map((c) => (
          <button
            type="button"
            key={`${c.index}-${c.header}`}
            title={`${c.letter}: ${c.header}`}
            disabled={disabled}
            onClick={() => onPick(c.letter)}
            className="rounded bg-white/[0.06] px-1.5 py-0.5 text-[10.5px] text-[#c7c7cc] ring-1 ring-white/8 hover:bg-white/[0.1]"
          >
            <span className="mr-1 font-mono text-[#64d2ff]">{c.letter}</span>
            {c.header}
          </button>
        ))}
      </div>
    </div>
  );
}
