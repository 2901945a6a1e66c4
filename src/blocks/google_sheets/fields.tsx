// The Sheets block's editor: the connection, the operation, the spreadsheet, tab and columns.
import { CircleAlert, RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { ExprInput, ExprTextarea } from '../../fields/ExprField';
import { googleText as t } from '../../i18n/google';
import type { GoogleSheetsParams } from './model';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS, TEXTAREA_CLASS } from '../../fields/ui';
import { ColumnMappings, HeaderChips, MatchColumnPicker } from './ColumnPicker';
import { chipRange, errorLine, insertColumnToken, isColumnOp, setColumnValue, SHEETS_OPS, toggleColumnMode } from './model';
import { SpreadsheetPicker } from './SpreadsheetPicker';
import { TabPicker } from './TabPicker';
import { useSheetsSource } from './useSheetsSource';

const SMALL_BUTTON =
  'flex h-7 items-center gap-1 rounded-md bg-white/[0.06] px-2 text-[11px] text-[#c7c7cc] ring-1 ring-white/8 hover:bg-white/[0.1] disabled:opacity-50';

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<GoogleSheetsParams>) {
  const source = useSheetsSource({ params, update });
  const { status, connected, loading } = source;
  const [manualId, setManualId] = useState(false);
  const [focused, setFocused] = useState<string | null>(null);

  const id = params.spreadsheetId.trim();
  const columnOp = isColumnOp(params.op);
  const matchChoices = params.columns.length ? params.columns.map((c) => c.header) : source.headers;

  return (
    <div className="flex flex-col gap-2.5" data-testid="sheets-editor">
      <div className="flex items-center gap-2 text-[11.5px]" data-testid="sheets-connection">
        {connected ? (
          <span className="flex-1 font-medium text-[#28c840]">{t('sheets.connected') + (status?.email ? ` · ${status.email}` : '')}</span>
        ) : (
          <span className="flex flex-1 items-center gap-1 text-[#ffbd2e]">
            <CircleAlert size={13} />
            {t('sheets.notConnected')}
          </span>
        )}
        <button type="button" className={SMALL_BUTTON} data-testid="sheets-open-dialog" onClick={source.openDialog}>
          {connected ? t('sheets.manage') : t('sheets.connect')}
        </button>
      </div>

      <select
        className={FIELD_CLASS}
        data-testid="sheets-op"
        value={params.op}
        disabled={disabled}
        onChange={(e) => update((p) => ({ ...p, op: e.target.value }))}
      >
        {SHEETS_OPS.map((op) => (
          <option key={op} value={op}>
            {t(`sheets.op.${op}`)}
          </option>
        ))}
      </select>

      {connected && (
        <div className="flex items-center gap-2">
          <button
            type="button"
            className={SMALL_BUTTON}
            data-testid="sheets-refresh"
            title={t('sheets.refreshTitle')}
            disabled={loading}
            onClick={() => void source.refreshAll()}
          >
            <RefreshCw size={12} className={loading ? 'animate-spin' : ''} />
            {t('sheets.refresh')}
          </button>
          <button type="button" className={SMALL_BUTTON} data-testid="sheets-manual-toggle" onClick={() => setManualId((m) => !m)}>
            {manualId ? t('sheets.fromList') : t('sheets.manualId')}
          </button>
        </div>
      )}

      <SpreadsheetPicker
        listed={connected && !manualId}
        value={params.spreadsheetId}
        spreadsheets={source.spreadsheets}
        loading={source.loadingSpreadsheets}
        disabled={disabled}
        onPick={source.pickSpreadsheet}
        onType={(spreadsheetId) => update((p) => ({ ...p, spreadsheetId }))}
      />

      <TabPicker
        listed={connected && !!id && !manualId}
        value={params.sheet}
        tabs={source.tabs}
        loading={source.loadingTabs}
        disabled={disabled}
        onChange={(sheet) => update((p) => ({ ...p, sheet }))}
      />

      {params.op === 'update_row' && (
        <MatchColumnPicker
          value={params.matchColumn}
          choices={matchChoices}
          disabled={disabled}
          onChange={(matchColumn) => update((p) => ({ ...p, matchColumn }))}
        />
      )}

      {columnOp ? (
        <ColumnMappings
          columns={params.columns}
          loading={source.loadingColumns}
          disabled={disabled}
          deps={deps}
          focused={focused}
          onFocus={setFocused}
          onInsert={(header, token) => update((p) => insertColumnToken(p, header, token))}
          onToggleMode={(header) => update((p) => toggleColumnMode(p, header))}
          onValue={(header, value) => update((p) => setColumnValue(p, header, value))}
        />
      ) : (
        <div className="flex flex-col gap-2">
          {connected && source.columns.length > 0 && (
            <HeaderChips
              columns={source.columns}
              disabled={disabled}
              onPick={(letter) => update((p) => ({ ...p, range: chipRange(p.range, letter) }))}
            />
          )}
          <ExprInput
            fieldId={`sheets-range-${deps.currentBlockId || 'x'}`}
            value={params.range}
            disabled={disabled}
            placeholder={t('sheets.rangePlaceholder')}
            onChange={(range) => update((p) => ({ ...p, range }))}
          />
          <ExprTextarea
            fieldId={`sheets-values-${deps.currentBlockId || 'x'}`}
            value={params.values}
            disabled={disabled}
            rows={2}
            className={TEXTAREA_CLASS}
            placeholder={params.op === 'delete_dimension' ? t('sheets.deletePlaceholder') : t('sheets.valuesPlaceholder')}
            onChange={(values) => update((p) => ({ ...p, values }))}
          />
        </div>
      )}

      {source.error && (
        <p className="whitespace-pre-wrap break-words text-[11px] text-[#ff6961]" data-testid="sheets-error">
          {errorLine(source.error, t('sheets.reconnectAdvice'))}
        </p>
      )}
      <p className="text-[10px] text-[#6e6e73]">{t('sheets.footer')}</p>
    </div>
  );
}
