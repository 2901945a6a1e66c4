// The Google connection dialog and the Sheets block editor in the whole app (Chromium, fake native core):
// saving a client id and signing in, disconnecting, an error that opens the advanced settings; then the
// pickers, where a late tab list for an earlier spreadsheet must not overwrite the current one.
import { Buffer } from 'node:buffer';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

let app: OpenApp | undefined;
afterEach(async () => {
  expect(app?.pageErrors ?? []).toEqual([]);
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const MISSING_CLIENT =
  'Google 로그인을 위한 앱 Client ID가 없습니다. 개발자가 .env에 GOOGLE_OAUTH_CLIENT_ID를 넣거나, 모달 고급 설정에서 Client ID를 한 번 입력하세요.';

function workflow(value: string) {
  return {
    id: 'wf_sheets',
    name: '시트',
    blocks: [{ id: 'g', type: 'google_sheets', title: 'Sheets 작업', value, position: { x: 200, y: 200 } }],
    edges: [],
    schedule: null,
    hotkey: null,
    updatedAt: 1,
  };
}

function storedValue(a: OpenApp): string | undefined {
  const last = a.bridge.callsOf('save_workflows').at(-1);
  const list = (last?.args.workflows ?? []) as { blocks: { id: string; value: string }[] }[];
  return list[0]?.blocks.find((b) => b.id === 'g')?.value;
}
function storedParams(a: OpenApp): Record<string, string> {
  const out: Record<string, string> = {};
  for (const piece of (storedValue(a) ?? '').split(';')) {
    const i = piece.indexOf(':');
    if (i > 0) out[piece.slice(0, i)] = piece.slice(i + 1);
  }
  return out;
}
const decodeColumns = (b64: string) => (b64 ? JSON.parse(Buffer.from(b64, 'base64').toString('utf8')) : []);

function gate() {
  let open!: () => void;
  const opened = new Promise<void>((ok) => (open = ok));
  return { open, opened };
}

describe('Google connection dialog', () => {
  it('saves a client id, signs in while showing the wait, and disconnects', async () => {
    let status = { configured: false, connected: false, email: null as string | null, clientIdHint: null as string | null };
    const signIn = gate();
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [workflow('op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:')],
        google_oauth_status: () => status,
        google_oauth_save_config: () => {
          status = { ...status, configured: true, clientIdHint: 'my-client…' };
          return 'Google OAuth 설정을 저장했습니다.';
        },
        google_oauth_start: async () => {
          await signIn.opened;
          status = { configured: true, connected: true, email: 'kim@example.com', clientIdHint: 'my-clien…' };
          return status;
        },
        google_oauth_disconnect: () => {
          status = { ...status, connected: false, email: null };
          return 'Google 계정 연결을 해제했습니다.';
        },
        google_drive_list_spreadsheets: [{ id: 'sheet-A', name: '예산' }],
      },
      // an English locale: the dialog's texts are fixed Korean
      storage: { 'larkspur.locale.v1': 'en' },
    });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="g"]').dblclick();
    const editor = page.getByTestId('sheets-editor');
    await expect.poll(() => editor.getByTestId('sheets-connection').innerText()).toContain('Google 미연결');
    await editor.getByTestId('sheets-open-dialog').click();

    const dialog = page.getByTestId('google-auth-modal');
    expect(await dialog.getByTestId('google-auth-status').innerText()).toBe('Google 계정으로 로그인하고 Sheets 권한만 허용하면 됩니다');
    // Nothing configured: the advanced section is open at once.
    const advanced = dialog.getByTestId('google-advanced');
    await advanced.waitFor();
    expect(await advanced.innerText()).toContain('http://127.0.0.1:17843/');
    expect(await dialog.getByTestId('google-client-secret').getAttribute('type')).toBe('password');
    expect(await dialog.getByTestId('google-save-client').isDisabled()).toBe(true);
    await dialog.getByTestId('google-client-id').fill('  my-client.apps.example  ');
    await dialog.getByTestId('google-client-secret').fill(' shh ');
    await dialog.getByTestId('google-save-client').click();
    await expect.poll(() => dialog.getByTestId('google-auth-message').innerText()).toBe('Client ID를 저장했습니다. 이제 Google로 로그인하세요.');

    await dialog.getByTestId('google-connect').click();
    await app.bridge.waitForCall('google_oauth_start');
    const button = dialog.getByTestId('google-connect');
    expect(await button.innerText()).toBe('브라우저에서 로그인 중…');
    expect(await button.isDisabled()).toBe(true);
    // The id typed in the advanced section is saved again before the sign-in starts.
    const saves = app.bridge.callsOf('google_oauth_save_config').map((c) => c.args);
    expect(saves).toEqual([
      { clientId: 'my-client.apps.example', clientSecret: 'shh' },
      { clientId: 'my-client.apps.example', clientSecret: 'shh' },
    ]);
    const order = app.bridge.calls.map((c) => c.cmd).filter((c) => c.startsWith('google_oauth_'));
    expect(order.slice(-2)).toEqual(['google_oauth_save_config', 'google_oauth_start']);
    await app.screenshot('google-dialog-signing-in');
    signIn.open();

    // Connected: the dialog closes and the editor loads the spreadsheets.
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => editor.getByTestId('sheets-connection').innerText()).toContain('Google 연결됨 · kim@example.com');
    await app.bridge.waitForCall('google_drive_list_spreadsheets');
    // The call is counted as it is made; its answer reaches the list a moment later.
    await expect.poll(() => editor.getByTestId('sheets-spreadsheet').innerText()).toContain('예산');

    await editor.getByTestId('sheets-open-dialog').click();
    // The dialog asks for the status again as it opens.
    await expect.poll(() => dialog.getByTestId('google-auth-status').innerText()).toBe('연결됨 · kim@example.com');
    expect(await dialog.getByTestId('google-connect').innerText()).toBe('다시 연결 (권한 갱신)');
    await dialog.getByTestId('google-disconnect').click();
    await expect.poll(() => dialog.getByTestId('google-auth-message').innerText()).toBe('연결 해제됨');
    await expect.poll(() => editor.getByTestId('sheets-connection').innerText()).toContain('Google 미연결');
    await page.getByTestId('google-auth-backdrop').click({ position: { x: 5, y: 5 } });
    await dialog.waitFor({ state: 'detached' });

    // What was typed went with the dialog.
    await editor.getByTestId('sheets-open-dialog').click();
    await dialog.getByTestId('google-advanced-toggle').click();
    expect(await dialog.getByTestId('google-client-id').inputValue()).toBe('');
    expect(await dialog.getByTestId('google-client-secret').inputValue()).toBe('');
  });

  it('shows a failed sign-in in red and opens the advanced settings for a missing client id', async () => {
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [workflow('op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:')],
        google_oauth_status: { configured: true, connected: false, email: null, clientIdHint: 'x' },
        google_oauth_start: { $error: MISSING_CLIENT },
      },
      storage: { 'larkspur.locale.v1': 'ko' },
    });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="g"]').dblclick();
    await page.getByTestId('sheets-open-dialog').click();
    const dialog = page.getByTestId('google-auth-modal');
    await dialog.getByTestId('google-auth-status').waitFor();
    expect(await dialog.getByTestId('google-advanced').count()).toBe(0);
    await dialog.getByTestId('google-connect').click();
    const message = dialog.getByTestId('google-auth-message');
    await expect.poll(() => message.innerText()).toBe(MISSING_CLIENT);
    expect(await message.getAttribute('data-error')).toBe('true');
    await dialog.getByTestId('google-advanced').waitFor();
    expect(app.bridge.callsOf('google_oauth_save_config')).toEqual([]);
  });
});

describe('Sheets block editor', () => {
  it('picks a spreadsheet and a tab, drops a late answer for the earlier one, and maps the columns', async () => {
    const lateA = gate();
    let answeredA = false;
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [workflow('op:append_row;spreadsheetId:1AbCdEfGhIjKlMnOp;sheet:Old;range:A:Z;values:;matchColumn:;columns:')],
        google_oauth_status: { configured: true, connected: true, email: 'kim@example.com', clientIdHint: 'x' },
        google_drive_list_spreadsheets: [
          { id: 'sheet-A', name: '예산 A' },
          { id: 'sheet-B', name: '명단 B' },
        ],
        google_sheets_list_tabs: async (args: { spreadsheetId: string }) => {
          if (args.spreadsheetId === 'sheet-A') {
            await lateA.opened;
            answeredA = true;
            return [{ title: 'A-tab', sheetId: 0 }];
          }
          if (args.spreadsheetId === 'sheet-B') return [{ title: 'B-first', sheetId: 7 }, { title: 'B-second', sheetId: 8 }];
          throw '시트 탭 목록 실패: {"error":{"code":404}}';
        },
        google_sheets_list_columns: (args: { spreadsheetId: string; sheet: string }) =>
          args.spreadsheetId === 'sheet-B' && args.sheet === 'B-first'
            ? [
                { index: 0, letter: 'A', header: 'Name' },
                { index: 1, letter: 'B', header: 'Email' },
              ]
            : [],
      },
      // an English locale: the editor's texts are fixed Korean
      storage: { 'larkspur.locale.v1': 'en' },
    });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="g"]').dblclick();
    const editor = page.getByTestId('sheets-editor');
    const spreadsheet = editor.getByTestId('sheets-spreadsheet');
    await expect.poll(() => spreadsheet.innerText()).toContain('명단 B');
    // The stored id is not in the list: offered as itself.
    expect(await spreadsheet.locator('option').allInnerTexts()).toEqual(['스프레드시트 선택', '(저장된 ID) 1AbCdEfGhIjK…', '예산 A', '명단 B']);

    await spreadsheet.selectOption('sheet-A');
    await app.bridge.waitForCall('google_sheets_list_tabs', { count: 2 });
    await spreadsheet.selectOption('sheet-B');
    await expect.poll(() => storedParams(app!).sheet).toBe('B-first');
    expect(storedParams(app!).spreadsheetId).toBe('sheet-B');
    lateA.open();
    await expect.poll(() => app!.bridge.callsOf('google_sheets_list_columns').map((c) => c.args)).toContainEqual({ spreadsheetId: 'sheet-B', sheet: 'B-first' });

    // The columns of B-first become the mappings; a typed value and a template are stored with them.
    const rows = editor.getByTestId('sheets-column');
    await expect.poll(() => rows.count()).toBe(2);
    await page.locator('[data-expr-field="sheets-col-g-Name"]').fill('Kim');
    await page.locator('[data-expr-field="sheets-col-g-Email"]').fill('{{ $json.email }}');
    await expect.poll(() => decodeColumns(storedParams(app!).columns)).toEqual([
      { header: 'Name', value: 'Kim', mode: 'text' },
      { header: 'Email', value: '{{ $json.email }}', mode: 'expr' },
    ]);
    // The late answer for A, once the page has had it, changed nothing.
    await expect.poll(() => answeredA).toBe(true);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    expect(storedParams(app!).sheet).toBe('B-first');
    expect(await editor.getByTestId('sheets-tab').locator('option').allInnerTexts()).toEqual(['시트(탭) 선택', 'B-first', 'B-second']);

    // A tab of its own; then the header chips of a range operation.
    await editor.getByTestId('sheets-tab').selectOption('B-second');
    await expect.poll(() => storedParams(app!).sheet).toBe('B-second');
    await editor.getByTestId('sheets-op').selectOption('read_range');
    expect(await editor.getByTestId('sheets-header-chips').count()).toBe(0);
    await editor.getByTestId('sheets-tab').selectOption('B-first');
    const chips = editor.getByTestId('sheets-header-chips').locator('button');
    await expect.poll(() => chips.count()).toBe(2);
    await page.locator('[data-expr-field="sheets-range-g"]').fill(' ');
    await chips.nth(1).click();
    await expect.poll(() => storedParams(app!).range).toBe('B:B');
    await app.screenshot('google-sheets-editor');

    // A stored id whose tabs cannot be read shows the error.
    await editor.getByTestId('sheets-manual-toggle').click();
    await editor.getByTestId('sheets-spreadsheet-id').fill('nope');
    await expect.poll(() => editor.getByTestId('sheets-error').innerText()).toBe('시트 탭 목록 실패: {"error":{"code":404}}');
  });
});
