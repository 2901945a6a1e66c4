// The Sheets block's editor: connection state, spreadsheet, tab and columns, each list kept to the sheet it was asked for.
import { CircleAlert, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { ExprInput, ExprTextarea } from '../../components/ExprField';
import { PrevOutputPicker } from '../../components/PrevOutputPicker';
import { googleText as t } from '../../i18n/google';
import type { GoogleSheetsParams } from '../../lib/blockParams';
import {
  dismissGoogleAuthDialog,
  fetchGoogleAuthStatus,
  openGoogleAuthDialog,
  type GoogleAuthDialogRequest,
  type GoogleAuthStatus,
} from '../../lib/googleAuth';
import { errorText, isNativeShell, safeInvoke } from '../../lib/shellBridge';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS, TEXTAREA_CLASS } from '../ui';
import {
  chipRange,
  errorLine,
  insertColumnToken,
  isColumnOp,
  setColumnValue,
  SHEETS_OPS,
  storedIdLabel,
  syncColumns,
  toColumns,
  toggleColumnMode,
  toSpreadsheets,
  toTabs,
  type ColumnItem,
  type SpreadsheetItem,
  type TabItem,
} from './model';


const STATUS_POLL_MS = 8000;
const LABEL = 'text-[11px] text-[#8e8e93]';
const SMALL_BUTTON =
  'flex h-7 items-center gap-1 rounded-md bg-white/[0.06] px-2 text-[11px] text-[#c7c7cc] ring-1 ring-white/8 hover:bg-white/[0.1] disabled:opacity-50';

// Answers belong to the spreadsheet (and tab) they were asked for: one that arrives after the user moved on
// is dropped, so a late tab list can never rename the sheet of another spreadsheet.
interface Keyed<T> {
  key: string;
  items: T[];
}
const keyOf = (id: string, sheet = '') => `${id.trim()}\u0000${sheet.trim()}`;

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<GoogleSheetsParams>) {
  const [status, setStatus] = useState<GoogleAuthStatus | null>(null);
  const [spreadsheets, setSpreadsheets] = useState<SpreadsheetItem[]>([]);
  const [tabs, setTabs] = useState<Keyed<TabItem>>({ key: '', items: [] });
  const [columns, setColumns] = useState<Keyed<ColumnItem>>({ key: '', items: [] });
  const [loadingSheets, setLoadingSheets] = useState(false);
  const [loadingTabs, setLoadingTabs] = useState(false);
  const [loadingColumns, setLoadingColumns] = useState(false);
  const [error, setError] = useState('');
  const [manualId, setManualId] = useState(false);
  const [focused, setFocused] = useState<string | null>(null);
  const [picked, setPicked] = useState(0);

  const paramsRef = useRef(params);
  paramsRef.current = params;
  const updateRef = useRef(update);
  updateRef.current = update;
  const seq = useRef({ sheets: 0, tabs: 0, columns: 0 });
  const pendingPick = useRef<string | null>(null);
  const alive = useRef(true);
  const dialog = useRef<GoogleAuthDialogRequest | null>(null);

  const connected = !!status?.connected;
  const id = params.spreadsheetId.trim();
  const sheet = params.sheet.trim();
  const tabItems = tabs.key === keyOf(id) ? tabs.items : [];
  const columnItems = columns.key === keyOf(id, sheet) ? columns.items : [];
  const headers = columnItems.map((c) => c.header);

  const refreshStatus = useCallback(async () => {
    const s = await fetchGoogleAuthStatus();
    if (alive.current) setStatus(s);
    return s;
  }, []);

  const loadSpreadsheets = useCallback(async () => {
    if (!isNativeShell()) return;
    const n = ++seq.current.sheets;
    setLoadingSheets(true);
    try {
      const list = toSpreadsheets(await safeInvoke('google_drive_list_spreadsheets'));
      if (alive.current && n === seq.current.sheets) setSpreadsheets(list);
    } catch (e) {
      if (alive.current && n === seq.current.sheets) {
        setSpreadsheets([]);
        setError(errorText(e));
      }
    } finally {
      if (alive.current && n === seq.current.sheets) setLoadingSheets(false);
    }
  }, []);

  /** The tabs, or null when a newer request took over. */
  const loadTabs = useCallback(async (forId: string): Promise<TabItem[] | null> => {
    const n = ++seq.current.tabs;
    const key = keyOf(forId);
    if (!isNativeShell() || !forId.trim()) {
      setTabs({ key, items: [] });
      setLoadingTabs(false);
      return [];
    }
    setLoadingTabs(true);
    let items: TabItem[] = [];
    try {
      items = toTabs(await safeInvoke('google_sheets_list_tabs', { spreadsheetId: forId.trim() }));
    } catch (e) {
      if (alive.current && n === seq.current.tabs) setError(errorText(e));
    }
    if (!alive.current || n !== seq.current.tabs) return null;
    setTabs({ key, items });
    setLoadingTabs(false);
    return items;
  }, []);

  const loadColumns = useCallback(async (forId: string, forSheet: string) => {
    const n = ++seq.current.columns;
    const key = keyOf(forId, forSheet);
    if (!isNativeShell() || !forId.trim()) {
      setColumns({ key, items: [] });
      setLoadingColumns(false);
      return;
    }
    setLoadingColumns(true);
    let items: ColumnItem[] = [];
    try {
      items = toColumns(
        await safeInvoke('google_sheets_list_columns', { spreadsheetId: forId.trim(), sheet: forSheet.trim() || 'Sheet1' }),
      );
    } catch (e) {
      if (alive.current && n === seq.current.columns) setError(errorText(e));
    }
    if (!alive.current || n !== seq.current.columns) return;
    setColumns({ key, items });
    setLoadingColumns(false);
  }, []);

  const refreshAll = useCallback(async () => {
    const s = await refreshStatus();
    if (!s?.connected) return;
    setError('');
    await loadSpreadsheets();
    const p = paramsRef.current;
    if (!p.spreadsheetId.trim()) return;
    await loadTabs(p.spreadsheetId);
    if (p.sheet.trim()) await loadColumns(p.spreadsheetId, p.sheet);
  }, [refreshStatus, loadSpreadsheets, loadTabs, loadColumns]);

  // On mount the status (and, when connected, the spreadsheets); then the status every 8 s.
  useEffect(() => {
    alive.current = true;
    void refreshStatus().then((s) => {
      if (s?.connected) void loadSpreadsheets();
    });
    const timer = setInterval(() => void refreshStatus(), STATUS_POLL_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
      if (dialog.current) dismissGoogleAuthDialog(dialog.current);
    };
  }, [refreshStatus, loadSpreadsheets]);

  useEffect(() => {
    setError('');
    if (!connected || !id) {
      seq.current.tabs++;
      setLoadingTabs(false);
      return;
    }
    void loadTabs(id).then((items) => {
      if (!items || pendingPick.current !== id) return;
      // A spreadsheet just picked opens on its first tab.
      pendingPick.current = null;
      updateRef.current((p) => ({ ...p, sheet: items[0]?.title || 'Sheet1' }));
      setPicked((x) => x + 1);
    });
  }, [connected, id, loadTabs]);

  useEffect(() => {
    if (!connected || !id || !sheet || pendingPick.current === id) {
      seq.current.columns++;
      setLoadingColumns(false);
      return;
    }
    void loadColumns(id, sheet);
  }, [connected, id, sheet, picked, loadColumns]);

  // The mappings follow the sheet's header row, keeping what was typed for each header.
  const headerKey = headers.join('\u0000');
  useEffect(() => {
    if (!isColumnOp(params.op) || headers.length === 0) return;
    if (!syncColumns(paramsRef.current, headers)) return;
    updateRef.current((p) => syncColumns(p, headers) ?? p);
  }, [headerKey, params.op, params.columns]);

  const openDialog = () => {
    const request: GoogleAuthDialogRequest = {
      onClose: () => {
        dialog.current = null;
        void refreshAll();
      },
      onConnected: (s) => {
        setStatus(s);
        if (s.connected) {
          dismissGoogleAuthDialog(request);
          dialog.current = null;
          void refreshAll();
        }
      },
    };
    dialog.current = request;
    openGoogleAuthDialog(request);
  };

  const pickSpreadsheet = (value: string) => {
    const next = value.trim();
    if (!next || next === id) return;
    pendingPick.current = next;
    update((p) => ({ ...p, spreadsheetId: value }));
  };

  const loading = loadingSheets || loadingTabs || loadingColumns;
  const storedIdMissing = !!id && !spreadsheets.some((s) => s.id === params.spreadsheetId);
  const storedSheetMissing = !!sheet && !tabItems.some((tab) => tab.title === params.sheet);
  const columnOp = isColumnOp(params.op);
  const matchChoices = params.columns.length ? params.columns.map((c) => c.header) : headers;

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
        <button type="button" className={SMALL_BUTTON} data-testid="sheets-open-dialog" onClick={openDialog}>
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
            onClick={() => void refreshAll()}
          >
            <RefreshCw size={12} className={loading ? 'animate-spin' : ''} />
            {t('sheets.refresh')}
          </button>
          <button type="button" className={SMALL_BUTTON} data-testid="sheets-manual-toggle" onClick={() => setManualId((m) => !m)}>
            {manualId ? t('sheets.fromList') : t('sheets.manualId')}
          </button>
        </div>
      )}

      {connected && !manualId ? (
        <select
          className={FIELD_CLASS}
          data-testid="sheets-spreadsheet"
          value={params.spreadsheetId}
          disabled={disabled}
          onChange={(e) => pickSpreadsheet(e.target.value)}
        >
          <option value="">{loadingSheets ? t('sheets.loadingSpreadsheets') : t('sheets.pickSpreadsheet')}</option>
          {storedIdMissing && <option value={params.spreadsheetId}>{storedIdLabel(t('sheets.storedId'), params.spreadsheetId)}</option>}
          {spreadsheets.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
      ) : (
        <input
          className={FIELD_CLASS}
          data-testid="sheets-spreadsheet-id"
          placeholder={t('sheets.idPlaceholder')}
          value={params.spreadsheetId}
          disabled={disabled}
          onChange={(e) => {
            const value = e.target.value;
            update((p) => ({ ...p, spreadsheetId: value }));
          }}
        />
      )}

      {connected && id && !manualId ? (
        <select
          className={FIELD_CLASS}
          data-testid="sheets-tab"
          value={params.sheet}
          disabled={disabled}
          onChange={(e) => {
            const title = e.target.value;
            if (title) update((p) => ({ ...p, sheet: title }));
          }}
        >
          <option value="">{loadingTabs ? t('sheets.loadingTabs') : t('sheets.pickTab')}</option>
          {storedSheetMissing && <option value={params.sheet}>{params.sheet}</option>}
          {tabItems.map((tab) => (
            <option key={`${tab.sheetId}-${tab.title}`} value={tab.title}>
              {tab.title}
            </option>
          ))}
        </select>
      ) : (
        <input
          className={FIELD_CLASS}
          data-testid="sheets-sheet-name"
          placeholder={t('sheets.sheetPlaceholder')}
          value={params.sheet}
          disabled={disabled}
          onChange={(e) => {
            const value = e.target.value;
            update((p) => ({ ...p, sheet: value }));
          }}
        />
      )}

      {params.op === 'update_row' && (
        <div className="flex flex-col gap-1">
          <label className={LABEL}>{t('sheets.matchColumn')}</label>
          <select
            className={FIELD_CLASS}
            data-testid="sheets-match-column"
            value={params.matchColumn}
            disabled={disabled}
            onChange={(e) => {
              const value = e.target.value;
              update((p) => ({ ...p, matchColumn: value }));
            }}
          >
            <option value="">{t('sheets.pickMatchColumn')}</option>
            {matchChoices.map((h) => (
              <option key={h} value={h}>
                {h}
              </option>
            ))}
          </select>
        </div>
      )}

      {columnOp ? (
        <div className="flex flex-col gap-1.5">
          <PrevOutputPicker
            workflowBlocks={deps.workflowBlocks}
            currentBlockId={deps.currentBlockId}
            disabled={disabled || focused === null}
            onInsert={(token) => {
              if (focused !== null) update((p) => insertColumnToken(p, focused, token));
            }}
          />
          <div className={LABEL}>
            {t('sheets.valuesToSend')}
            {loadingColumns ? t('sheets.loadingColumns') : ''}
          </div>
          <div className="flex max-h-56 flex-col gap-1.5 overflow-y-auto pr-1" data-testid="sheets-columns">
            {params.columns.length === 0 ? (
              <p className="text-[11px] text-[#6e6e73]">{t('sheets.noColumns')}</p>
            ) : (
              params.columns.map((c) => (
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
                    onClick={() => update((p) => toggleColumnMode(p, c.header))}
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
                    onFocusExtra={() => setFocused(c.header)}
                    onChange={(value) => update((p) => setColumnValue(p, c.header, value))}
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
      ) : (
        <div className="flex flex-col gap-2">
          {connected && columnItems.length > 0 && (
            <div className="rounded-lg bg-white/[0.03] p-2 ring-1 ring-white/[0.06]">
              <div className={`${LABEL} mb-1`}>{t('sheets.headerChips')}</div>
              <div className="flex flex-wrap gap-1" data-testid="sheets-header-chips">
                {columnItems.map((c) => (
                  <button
                    type="button"
                    key={`${c.index}-${c.header}`}
                    title={`${c.letter}: ${c.header}`}
                    disabled={disabled}
                    onClick={() => update((p) => ({ ...p, range: chipRange(p.range, c.letter) }))}
                    className="rounded bg-white/[0.06] px-1.5 py-0.5 text-[10.5px] text-[#c7c7cc] ring-1 ring-white/8 hover:bg-white/[0.1]"
                  >
                    <span className="mr-1 font-mono text-[#64d2ff]">{c.letter}</span>
                    {c.header}
                  </button>
                ))}
              </div>
            </div>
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

      {error && (
        <p className="whitespace-pre-wrap break-words text-[11px] text-[#ff6961]" data-testid="sheets-error">
          {errorLine(error, t('sheets.reconnectAdvice'))}
        </p>
      )}
      <p className="text-[10px] text-[#6e6e73]">{t('sheets.footer')}</p>
    </div>
  );
}

