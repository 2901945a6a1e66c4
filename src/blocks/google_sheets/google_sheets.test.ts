import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../../lib/expr';
import { fetchGoogleAuthStatus } from '../../lib/googleAuth';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import sheets from '.';
import {
  chipRange,
  errorLine,
  insertColumnToken,
  NOT_CONNECTED_TEXT,
  parseGoogleSheetsParams,
  serializeGoogleSheetsParams,
  setColumnValue,
  storedIdLabel,
  syncColumns,
  type GoogleSheetsParams,
} from './model';

const g = globalThis as Record<string, unknown>;
let invoke: ReturnType<typeof vi.fn>;
let connected: boolean;
beforeEach(() => {
  connected = true;
  invoke = vi.fn(async (cmd: string) => {
    if (cmd === 'google_oauth_status') return { configured: true, connected, email: 'kim@example.com', clientIdHint: 'x…' };
    return '{"updates":{"updatedRows":1}}';
  });
  g.window = { __LARKSPUR__: { core: { invoke } } };
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
});

const params = (p: Partial<GoogleSheetsParams>): GoogleSheetsParams => ({ ...parseGoogleSheetsParams(''), ...p });
const block = (p: Partial<GoogleSheetsParams>): WorkflowBlock => ({
  id: 'b_2',
  type: 'google_sheets',
  title: 'Sheets',
  value: serializeGoogleSheetsParams(params(p)),
  position: { x: 0, y: 0 },
});
const withStep = (output: string) => ({ stepContext: buildStepContext([{ id: 'b_1', title: 'Fetch', output }]) });
const sent = () => invoke.mock.calls.filter(([cmd]) => cmd === 'google_sheets_execute').map(([, args]) => args);

describe('google_sheets execute', () => {
  it.each<[string, Partial<GoogleSheetsParams>, ReturnType<typeof withStep> | Record<string, never>, Record<string, string>]>([
    [
      'append_row sends one row in mapping order, templates resolved once',
      {
        spreadsheetId: ' sid ',
        sheet: ' ',
        range: ' ',
        columns: [
          { header: 'Name', value: 'Kim', mode: 'text' },
          { header: 'Email', value: '{{ $json.email }}', mode: 'expr' },
          { header: 'Note', value: '{{ $json.note }}', mode: 'expr' },
          { header: 'Empty', value: '', mode: 'text' },
        ],
      },
      withStep('{"email":"kim@example.com","note":"{{ $json.secret }}"}'),
      { op: 'append_row', spreadsheetId: 'sid', sheet: 'Sheet1', range: 'A:Z', values: '[["Kim","kim@example.com","{{ $json.secret }}",""]]', matchColumn: '' },
    ],
    [
      'append_row without a step context resolves expressions against nothing',
      { spreadsheetId: 'sid', sheet: 'Data', range: 'B:C', columns: [{ header: 'A', value: 'x{{ 1 + 1 }}', mode: 'text' }, { header: 'B', value: '{{ $json.none }}', mode: 'expr' }] },
      {},
      { op: 'append_row', spreadsheetId: 'sid', sheet: 'Data', range: 'B:C', values: '[["x2",""]]', matchColumn: '' },
    ],
    [
      'update_row sends the header-to-value object',
      {
        op: 'update_row',
        spreadsheetId: 'sid',
        sheet: 'People',
        range: 'A:Z',
        matchColumn: ' Email ',
        columns: [
          { header: 'Email', value: '{{ $json.email }}', mode: 'expr' },
          { header: 'Score', value: '7', mode: 'text' },
        ],
      },
      withStep('{"email":"lee@example.com"}'),
      { op: 'update_row', spreadsheetId: 'sid', sheet: 'People', range: '', values: '{"Email":"lee@example.com","Score":"7"}', matchColumn: 'Email' },
    ],
    [
      'other operations send range and values as written',
      { op: 'read_range', spreadsheetId: 'sid', sheet: '', range: ' A1:B2 ', values: ' a, b ', matchColumn: 'ignored' },
      {},
      { op: 'read_range', spreadsheetId: 'sid', sheet: 'Sheet1', range: 'A1:B2', values: ' a, b ', matchColumn: '' },
    ],
    [
      'delete rows with indexes from the step before',
      { op: 'delete_dimension', spreadsheetId: 'sid', sheet: 'Log', range: '', values: '{{ $json.start }},{{ $json.start + 1 }}' },
      withStep('{"start":4}'),
      { op: 'delete_dimension', spreadsheetId: 'sid', sheet: 'Log', range: '', values: '4,5', matchColumn: '' },
    ],
  ])('%s', async (_name, p, context, args) => {
    await expect(sheets.execute(block(p), context)).resolves.toEqual({ ok: true, output: '{"updates":{"updatedRows":1}}' });
    expect(sent()).toEqual([args]);
    expect(invoke.mock.calls[0][0]).toBe('google_oauth_status');
  });

  it('refuses before any Google call: not connected, no spreadsheet, no matching column, a broken template', async () => {
    connected = false;
    await expect(sheets.execute(block({ spreadsheetId: 'sid' }), {})).resolves.toEqual({ ok: false, error: NOT_CONNECTED_TEXT });
    connected = true;
    await expect(sheets.execute(block({ spreadsheetId: '  ' }), {})).resolves.toEqual({ ok: false, error: '스프레드시트를 선택하세요.' });
    await expect(sheets.execute(block({ op: 'update_row', spreadsheetId: 's', matchColumn: ' ' }), {})).resolves.toEqual({
      ok: false,
      error: 'Matching Column을 선택하세요.',
    });
    const bad = await sheets.execute(block({ spreadsheetId: 's', columns: [{ header: 'A', value: '{{ nope. }}', mode: 'expr' }] }), {});
    expect(!bad.ok && bad.error.startsWith('표현식 오류 ({{ nope. }}): ')).toBe(true);
    expect(sent()).toEqual([]);

    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'google_oauth_status') return { configured: true, connected: true, email: null };
      throw 'append_row 실패: {"error":{"code":403}}';
    });
    await expect(sheets.execute(block({ spreadsheetId: 's' }), {})).resolves.toEqual({ ok: false, error: 'append_row 실패: {"error":{"code":403}}' });
  });

  it('keeps its default value through the codec', () => {
    const d = 'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:';
    expect(sheets.meta.defaultValue).toBe(d);
    expect(serializeGoogleSheetsParams(parseGoogleSheetsParams(d))).toBe(d);
  });
});

describe('google_sheets editor rules', () => {
  it('column sync keeps values by header and moves matchColumn onto a header', () => {
    const stored = params({
      op: 'append_row',
      matchColumn: 'Old',
      columns: [{ header: 'Email', value: '{{ $json.email }}', mode: 'expr' }, { header: 'Gone', value: 'x', mode: 'text' }],
    });
    expect(syncColumns(stored, ['Name', 'Email'])).toEqual({
      ...stored,
      matchColumn: 'Name',
      columns: [{ header: 'Name', value: '', mode: 'text' }, { header: 'Email', value: '{{ $json.email }}', mode: 'expr' }],
    });
    expect(syncColumns({ ...stored, columns: [{ header: 'B', value: '1', mode: 'text' }, { header: 'A', value: '2', mode: 'text' }] }, ['A', 'B'])?.columns).toEqual([
      { header: 'A', value: '2', mode: 'text' },
      { header: 'B', value: '1', mode: 'text' },
    ]);
    const same = params({ matchColumn: 'Email', columns: [{ header: 'Name', value: 'a', mode: 'text' }, { header: 'Email', value: 'b', mode: 'text' }] });
    expect(syncColumns(same, ['Name', 'Email'])).toBeNull();
    expect(syncColumns(params({ matchColumn: 'x' }), [])).toBeNull();
  });

  it('typing, the js toggle source, chips, the stored-id option and the error advice', () => {
    let p = setColumnValue(params({}), 'Name', 'Kim');
    expect(p.columns).toEqual([{ header: 'Name', value: 'Kim', mode: 'text' }]);
    p = setColumnValue(p, 'Name', 'Hi {{ $json.name }}');
    expect(p.columns[0].mode).toBe('expr');
    expect(insertColumnToken(p, 'Name', '{{ $json.x }}').columns[0].value).toBe('Hi {{ $json.name }}{{ $json.x }}');
    expect(insertColumnToken(params({ columns: [{ header: 'A', value: 'old', mode: 'text' }] }), 'A', '{{ $json.x }}').columns).toEqual([
      { header: 'A', value: '{{ $json.x }}', mode: 'expr' },
    ]);
    expect(chipRange('  ', 'C')).toBe('C:C');
    expect(chipRange('A1', 'C')).toBe('A1');
    expect(storedIdLabel('(저장된 ID) ', '1AbCdEfGhIjKlMnOp')).toBe('(저장된 ID) 1AbCdEfGhIjK…');
    expect(errorLine('Request had insufficient authentication scopes.', ' → advice')).toBe('Request had insufficient authentication scopes. → advice');
    expect(errorLine('스프레드시트 목록 실패 (권한 부족이면 Google 재연결): {}', '!')).toMatch(/!$/);
    expect(errorLine('시트가 비어 있습니다.', '!')).toBe('시트가 비어 있습니다.');
  });
});

describe('fetchGoogleAuthStatus', () => {
  it.each<[string, () => void, unknown]>([
    ['camel case', () => invoke.mockResolvedValue({ configured: 1, connected: true, email: 'a@b', clientIdHint: 'h' }), { configured: true, connected: true, email: 'a@b', clientIdHint: 'h' }],
    ['snake-case hint', () => invoke.mockResolvedValue({ configured: true, connected: 0, email: '', client_id_hint: 'h2' }), { configured: true, connected: false, email: null, clientIdHint: 'h2' }],
    ['null answer', () => invoke.mockResolvedValue(null), null],
    ['error', () => invoke.mockRejectedValue('boom'), null],
    ['outside the shell', () => void (g.window = {}), null],
  ])('%s', async (_n, arrange, want) => {
    arrange();
    await expect(fetchGoogleAuthStatus()).resolves.toEqual(want);
  });
});
