// Where the Sheets editor's lists come from: the connection, the spreadsheets, the tabs of one and the
// header row of one tab, each list kept to the sheet it was asked for.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLatestRequest } from '../../fields/useLatestRequest';
import type { GoogleSheetsParams } from './model';
import { fetchGoogleAuthStatus, type GoogleAuthStatus } from '../../lib/googleAuth';
import { dismissGoogleAuthDialog, openGoogleAuthDialog, type GoogleAuthDialogRequest } from '../../lib/googleAuthDialog';
import { errorText, isNativeShell, safeInvoke } from '../../lib/shellBridge';
import type { ParsedFieldsProps } from '../types';
import {
  isColumnOp,
  syncColumns,
  toColumns,
  toSpreadsheets,
  toTabs,
  type ColumnItem,
  type SpreadsheetItem,
  type TabItem,
} from './model';

const STATUS_POLL_MS = 8000;
const NO_SPREADSHEETS: SpreadsheetItem[] = [];
const NO_TABS: TabItem[] = [];
const NO_COLUMNS: ColumnItem[] = [];

// A tab list is keyed by its spreadsheet, a header row by spreadsheet and tab: one that answers after
// the user moved on is dropped, so a late tab list can never rename the sheet of another spreadsheet.
const keyOf = (id: string, sheet = '') => `${id.trim()}\u0000${sheet.trim()}`;

type Source = Pick<ParsedFieldsProps<GoogleSheetsParams>, 'params' | 'update'>;

export function useSheetsSource({ params, update }: Source) {
  const [status, setStatus] = useState<GoogleAuthStatus | null>(null);
  const [error, setError] = useState('');
  const [picked, setPicked] = useState(0);
  const reportError = useCallback((e: unknown) => setError(errorText(e)), []);
  const spreadsheets = useLatestRequest(NO_SPREADSHEETS, reportError);
  const tabs = useLatestRequest(NO_TABS, reportError);
  const columns = useLatestRequest(NO_COLUMNS, reportError);

  const paramsRef = useRef(params);
  paramsRef.current = params;
  const updateRef = useRef(update);
  updateRef.current = update;
  const pendingPick = useRef<string | null>(null);
  const alive = useRef(true);
  const dialog = useRef<GoogleAuthDialogRequest | null>(null);

  const connected = !!status?.connected;
  const id = params.spreadsheetId.trim();
  const sheet = params.sheet.trim();
  const tabItems = tabs.key === keyOf(id) ? tabs.value : NO_TABS;
  const columnItems = columns.key === keyOf(id, sheet) ? columns.value : NO_COLUMNS;
  const headers = columnItems.map((c) => c.header);

  const refreshStatus = useCallback(async () => {
    const s = await fetchGoogleAuthStatus();
    if (alive.current) setStatus(s);
    return s;
  }, []);

  const { run: runSpreadsheets } = spreadsheets;
  const loadSpreadsheets = useCallback(async () => {
    if (!isNativeShell()) return;
    await runSpreadsheets('', async () => toSpreadsheets(await safeInvoke('google_drive_list_spreadsheets')));
  }, [runSpreadsheets]);

  /** The tabs, or null when a newer request took over. */
  const { run: runTabs, settle: settleTabs, cancel: cancelTabs } = tabs;
  const loadTabs = useCallback(
    async (forId: string): Promise<TabItem[] | null> => {
      const key = keyOf(forId);
      if (!isNativeShell() || !forId.trim()) {
        settleTabs(key, NO_TABS);
        return NO_TABS;
      }
      return runTabs(key, async () => toTabs(await safeInvoke('google_sheets_list_tabs', { spreadsheetId: forId.trim() })));
    },
    [runTabs, settleTabs],
  );

  const { run: runColumns, settle: settleColumns, cancel: cancelColumns } = columns;
  const loadColumns = useCallback(
    async (forId: string, forSheet: string) => {
      const key = keyOf(forId, forSheet);
      if (!isNativeShell() || !forId.trim()) {
        settleColumns(key, NO_COLUMNS);
        return;
      }
      await runColumns(key, async () =>
        toColumns(await safeInvoke('google_sheets_list_columns', { spreadsheetId: forId.trim(), sheet: forSheet.trim() || 'Sheet1' })),
      );
    },
    [runColumns, settleColumns],
  );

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
      cancelTabs();
      return;
    }
    void loadTabs(id).then((items) => {
      if (!items || pendingPick.current !== id) return;
      // A spreadsheet just picked opens on its first tab.
      pendingPick.current = null;
      updateRef.current((p) => ({ ...p, sheet: items[0]?.title || 'Sheet1' }));
      setPicked((x) => x + 1);
    });
  }, [connected, id, loadTabs, cancelTabs]);

  useEffect(() => {
    if (!connected || !id || !sheet || pendingPick.current === id) {
      cancelColumns();
      return;
    }
    void loadColumns(id, sheet);
  }, [connected, id, sheet, picked, loadColumns, cancelColumns]);

  // The mappings follow the sheet's header row, keeping what was typed for each header.
  const headerKey = headers.join('\u0000');
  useEffect(() => {
    if (!isColumnOp(params.op) || headers.length === 0) return;
    if (!syncColumns(paramsRef.current, headers)) return;
    updateRef.current((p) => syncColumns(p, headers) ?? p);
  }, [headerKey, params.op, params.columns]);

  const openDialog = useCallback(() => {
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
  }, [refreshAll]);

  /** A spreadsheet picked from the list; its tabs' answer then chooses the first tab. */
  const pickSpreadsheet = useCallback(
    (value: string) => {
      const next = value.trim();
      if (!next || next === id) return;
      pendingPick.current = next;
      updateRef.current((p) => ({ ...p, spreadsheetId: value }));
    },
    [id],
  );

  return {
    status,
    connected,
    error,
    spreadsheets: spreadsheets.value,
    loadingSpreadsheets: spreadsheets.loading,
    tabs: tabItems,
    loadingTabs: tabs.loading,
    columns: columnItems,
    headers,
    loadingColumns: columns.loading,
    loading: spreadsheets.loading || tabs.loading || columns.loading,
    refreshAll,
    openDialog,
    pickSpreadsheet,
  };
}
