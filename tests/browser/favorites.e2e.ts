// Favourites in the whole app (Chromium, fake native core): a running workflow waits at the favorite
// block while the chooser keeps the window pinned, the user picks with the keyboard, and the run goes on
// with the chosen entry; the manager adds, edits, refuses clashes and deletes entries.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type CommandTable, type OpenApp } from './lib/harness';
import { logLines, waitForLog } from './lib/records';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });
const edge = (id: string, source: string, target: string) => ({ id, source, target, sourceHandle: null, targetHandle: null });
const FLOW = {
  id: 'wf_fav',
  name: '즐겨찾기 열기',
  blocks: [blk('f', 'favorite', '즐겨찾기', 'favoriteId:', 80), blk('s', 'shell', 'Echo', 'echo {{ $json.title }}/{{ $json.kind }}', 320)],
  edges: [edge('e1', 'f', 's')],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
};

const FAVORITES = [
  { id: 'f_mail', kind: 'app', title: 'Mail', appName: 'Mail', browser: 'Google Chrome', updatedAt: 30 },
  { id: 'f_docs', kind: 'website', title: 'Docs', url: "https://docs.example/?q=it's", browser: 'Google Chrome', chromeProfileDir: 'Profile 1', chromeProfileName: 'Work', updatedAt: 20 },
  { id: 'f_news', kind: 'website', title: 'News', url: 'https://news.example', browser: 'Safari', shortcut: { modifiers: ['alt'], key: 'g', code: 'KeyG' }, updatedAt: 10 },
];

async function runLines(page: Page) {
  await waitForLog(page, '실행 완료', 15_000);
  const lines = await logLines(page);
  return lines.slice(lines.findIndex((l) => l[0] === '워크플로우 실행 시작') + 1, -1);
}

function core(extra: CommandTable = {}): CommandTable {
  return {
    ...QUIET_CORE,
    load_workflows: [FLOW],
    focus_main_window: null,
    get_app_icon: null,
    execute_applescript: '',
    web_navigate: '',
    execute_shell_command: (args: { command: string }) => (args.command.startsWith('echo ') ? args.command.slice(5) : ''),
    ...extra,
  };
}

async function startRun(a: OpenApp, run = '실행') {
  await a.page.getByTestId('header').getByRole('button', { name: run, exact: true }).click();
  const dialog = a.page.getByRole('dialog', { name: '즐겨찾기 선택' });
  await dialog.waitFor();
  return dialog;
}

const activeFavorite = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('data-favorite-id') ?? null);
const pins = (a: OpenApp) => a.bridge.callsOf('focus_main_window').map((c) => c.args.pinTop);

describe('choosing a favourite at run time', () => {
  it('the run waits at the chooser; arrow keys and Enter pick; the run goes on with the chosen entry', async () => {
    // an English locale: the frame's Run, the chooser's fixed Korean texts
    app = await openApp({ commands: core(), storage: { 'brackwater-favorites': JSON.stringify(FAVORITES), 'larkspur.locale.v1': 'en' } });
    const page = app.page;
    const dialog = await startRun(app, 'Run');

    expect(await dialog.innerText()).toContain('클릭 또는 단축키로 열기 · Esc 취소');
    const entries = await dialog.locator('button[data-favorite-id]').evaluateAll((els) => els.map((e) => e.textContent));
    expect(entries).toEqual([
      'Mail앱 · Mail',
      'Docs웹 · Google Chrome · https://docs.example/?q=it\'s · Work',
      'News웹 · Safari · https://news.example⌥G',
    ]);
    // Pinned when opened and again while open; the first entry takes the keyboard.
    await expect.poll(() => activeFavorite(page)).toBe('f_mail');
    expect(pins(app)).toEqual([true, true]);
    expect((await logLines(page)).map((l) => l[0])).toContain('즐겨찾기 목록을 기다리는 중…');
    expect(app.bridge.callsOf('execute_shell_command')).toEqual([]);

    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    expect(await activeFavorite(page)).toBe('f_docs');
    await page.keyboard.press('Enter');

    expect(await runLines(page)).toEqual([
      ['▶ 즐겨찾기 (favorite)', 'info'],
      ['즐겨찾기 목록을 기다리는 중…', 'info'],
      [
        '완료: 즐겨찾기 → {"ok":true,"kind":"website","title":"Docs","appName":null,"url":"https://docs.example/?q=it\'s","browser":"Google Chrome","chromeProfileDir":"Profile 1"}',
        'success',
      ],
      ['▶ Echo (shell)', 'info'],
      ['완료: Echo → {"value":"Docs/website"}', 'success'],
    ]);
    expect(await dialog.count()).toBe(0);
    expect(app.bridge.callsOf('execute_shell_command').map((c) => c.args.command)).toEqual([
      "open -na 'Google Chrome' --args --profile-directory='Profile 1' 'https://docs.example/?q=it'\\''s'",
      'echo Docs/website',
    ]);
    // The window let go of the top before the block went on to open the entry.
    const calls = app.bridge.calls.map((c) => c.cmd + (c.cmd === 'focus_main_window' ? `:${c.args.pinTop}` : ''));
    expect(calls.indexOf('focus_main_window:false')).toBeGreaterThan(-1);
    expect(calls.indexOf('focus_main_window:false')).toBeLessThan(calls.indexOf('execute_shell_command'));
    expect(pins(app).slice(0, 2)).toEqual([true, true]);
    expect(pins(app).slice(2).every((p) => p === false)).toBe(true);
    expect(app.pageErrors).toEqual([]);
  });

  it("an entry's chord picks it without a click; other keys pass on", async () => {
    app = await openApp({ commands: core(), storage: { 'brackwater-favorites': JSON.stringify(FAVORITES) } });
    const page = app.page;
    await startRun(app);
    await expect.poll(() => activeFavorite(page)).toBe('f_mail');
    await page.evaluate(() => {
      (window as unknown as { seen: unknown[] }).seen = [];
      window.addEventListener('keydown', (e) => (window as unknown as { seen: unknown[] }).seen.push([e.key, e.defaultPrevented]));
    });
    await page.keyboard.press('KeyX');
    await page.keyboard.press('Alt+KeyG');
    const lines = await runLines(page);
    expect(lines[2][0]).toMatch(/^완료: 즐겨찾기 → \{"ok":true,"kind":"website","title":"News"/);
    expect(app.bridge.callsOf('web_navigate').map((c) => c.args)).toEqual([{ browser: 'Safari', url: 'https://news.example', newTab: true }]);
    // x (and Alt alone) reached the page unprevented; the chord itself never got past the chooser.
    expect(await page.evaluate(() => (window as unknown as { seen: unknown[] }).seen)).toEqual([['x', false], ['Alt', false]]);
  });

  it.each([
    ['Escape', (a: OpenApp) => a.page.keyboard.press('Escape')],
    ['the backdrop', (a: OpenApp) => a.page.getByRole('button', { name: '취소', exact: true }).first().click({ position: { x: 5, y: 5 } })],
    ['the close button', (a: OpenApp) => a.page.getByTestId('favorite-run-picker-close').click()],
  ])('%s cancels: the block fails, the rest is skipped, the window is unpinned', async (_n, cancel) => {
    app = await openApp({ commands: core(), storage: { 'brackwater-favorites': JSON.stringify(FAVORITES) } });
    await startRun(app);
    await expect.poll(() => activeFavorite(app!.page)).toBe('f_mail');
    await cancel(app);
    expect(await runLines(app.page)).toEqual([
      ['▶ 즐겨찾기 (favorite)', 'info'],
      ['즐겨찾기 목록을 기다리는 중…', 'info'],
      ['실패 [favorite]: 즐겨찾기 선택이 취소되었습니다.', 'error'],
    ]);
    expect(pins(app).at(-1)).toBe(false);
    expect(app.bridge.callsOf('execute_shell_command')).toEqual([]);
    // The chooser's key listener went with it: Escape reaches the page again.
    await app.page.evaluate(() => {
      (window as unknown as { esc: boolean[] }).esc = [];
      window.addEventListener('keydown', (e) => (window as unknown as { esc: boolean[] }).esc.push(e.defaultPrevented));
    });
    await app.page.keyboard.press('Escape');
    expect(await app.page.evaluate(() => (window as unknown as { esc: boolean[] }).esc)).toEqual([false]);
  });

  it('with nothing stored the block fails before any chooser opens', async () => {
    app = await openApp({ commands: core() });
    await app.page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
    expect(await runLines(app.page)).toEqual([
      ['▶ 즐겨찾기 (favorite)', 'info'],
      ['실패 [favorite]: 저장된 즐겨찾기가 없습니다. 노드 설정에서 「관리」로 추가하세요.', 'error'],
    ]);
    expect(pins(app)).toEqual([]);
  });
});

const stored = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('brackwater-favorites') ?? 'null'));

async function openManager(a: OpenApp) {
  await a.page.locator('.react-flow__node[data-id="f"]').dblclick();
  const editor = a.page.locator('.node-detail');
  await editor.waitFor();
  return editor;
}

describe('favourites manager', () => {
  it('adds, edits with a Chrome profile and a chord, refuses a clash and a dash address, deletes', async () => {
    app = await openApp({
      commands: core({
        list_chrome_profiles: [{ directory: 'Profile 1', name: 'Work' }],
        list_installed_apps: [{ name: 'Notes', path: '/Applications/Notes.app', category: '기타' }],
      }),
      // an English locale: the block editor's and the manager's texts are fixed Korean
      storage: { 'larkspur.locale.v1': 'en' },
    });
    const page = app.page;
    const node = await openManager(app);
    expect(await node.innerText()).toContain('실행 시 즐겨찾기 목록 모달이 열립니다. 항목을 클릭하면 저장된 설정대로 앱·사이트가 열립니다.');
    expect(await node.getByTestId('favorite-count').innerText()).toBe('저장됨 0개');
    await node.getByRole('button', { name: '즐겨찾기 관리' }).click();
    const m = page.getByTestId('favorites-manager');
    expect(await m.innerText()).toContain('자주 쓰는 앱·웹사이트 · Chrome 프로필 · 모달 단축키');
    expect(await m.innerText()).toContain('즐겨찾기가 없습니다.');

    // A new website is stored at once with its defaults.
    await m.getByTestId('favorite-add-website').click();
    const first = await stored(page);
    expect(first).toHaveLength(1);
    expect(first[0]).toMatchObject({ kind: 'website', title: '새 웹사이트', url: 'https://', browser: 'Google Chrome', chromeProfileDir: 'Default' });
    await m.getByTestId('favorite-title').fill('  Docs  ');
    await m.getByTestId('favorite-url').fill('--remote-debugging-port=9222');
    await expect.poll(() => m.getByTestId('favorite-profile').locator('option').allInnerTexts()).toEqual(['Work (Profile 1)', 'Default (Default)']);
    await m.getByTestId('favorite-profile').selectOption('Profile 1');
    const rec = m.getByTitle('클릭 후 키를 눌러 단축키 설정');
    expect(await rec.innerText()).toBe('키 입력');
    expect(await m.innerText()).toContain('예: 1 · ⌘1 · ⌥G — Esc는 취소 전용');
    await rec.click();
    await page.keyboard.press('Escape');
    expect(await rec.getAttribute('data-recording')).toBe('false');
    expect(await rec.innerText()).toBe('키 입력');
    expect(await page.locator('.node-detail').count()).toBe(1);
    await rec.click();
    await page.keyboard.press('Alt+KeyG');
    expect(await rec.innerText()).toBe('⌥G');
    await m.getByRole('button', { name: '저장', exact: true }).click();
    expect(await m.getByTestId('favorite-url-error').innerText()).toBe('URL은 "-"로 시작할 수 없습니다.');
    expect((await stored(page))[0].title).toBe('새 웹사이트');
    await m.getByTestId('favorite-url').fill('https://docs.example');
    await m.getByRole('button', { name: '저장', exact: true }).click();
    const details = m.getByTestId('favorite-details');
    expect((await details.innerText()).split('\n')).toEqual(['Docs', 'URL: https://docs.example', '브라우저: Google Chrome', '프로필: Work (Profile 1)', '모달 단축키: ⌥G', '편집']);
    expect((await stored(page))[0]).toMatchObject({ title: 'Docs', url: 'https://docs.example', chromeProfileDir: 'Profile 1', chromeProfileName: 'Work', shortcut: { modifiers: ['alt'], key: 'g', code: 'KeyG' } });

    // An app: the picker names it and sets the title; the same chord clashes and is not saved.
    await m.getByTestId('favorite-add-app').click();
    await m.getByTestId('app-picker').locator('button').first().click();
    await m.getByTestId('app-row').filter({ hasText: 'Notes' }).click();
    expect(await m.getByTestId('favorite-title').inputValue()).toBe('Notes');
    // a name typed key by key names it whole, and a pick after it names it again
    if (!(await m.getByPlaceholder('직접 입력…').count())) await m.getByTestId('app-picker').locator('button').first().click();
    await m.getByPlaceholder('직접 입력…').fill('');
    await m.getByPlaceholder('직접 입력…').pressSequentially('TextEdit');
    expect(await m.getByTestId('favorite-title').inputValue()).toBe('TextEdit');
    if (!(await m.getByTestId('app-row').count())) await m.getByTestId('app-picker').locator('button').first().click();
    await m.getByTestId('app-row').filter({ hasText: 'Notes' }).click();
    expect(await m.getByTestId('favorite-title').inputValue()).toBe('Notes');
    await m.getByTitle('클릭 후 키를 눌러 단축키 설정').click();
    await page.keyboard.press('Alt+KeyG');
    expect(await m.getByTestId('favorite-clash').innerText()).toBe('「Docs」과 같은 단축키입니다.');
    await m.getByRole('button', { name: '저장', exact: true }).click();
    expect(await m.getByTestId('favorite-editor').count()).toBe(1);
    expect((await stored(page)).map((f: { title: string }) => f.title)).toEqual(['새 앱', 'Docs']);
    await m.getByRole('button', { name: '지우기' }).click();
    expect(await m.innerText()).not.toContain('과 같은 단축키입니다.');
    await m.getByRole('button', { name: '저장', exact: true }).click();
    expect((await m.getByTestId('favorite-details').innerText()).split('\n')).toEqual(['Notes', '앱: Notes', '모달 단축키 없음', '편집']);
    expect((await stored(page)).map((f: { title: string; appName?: string }) => [f.title, f.appName ?? null])).toEqual([['Notes', 'Notes'], ['Docs', null]]);

    // A blank title is silently refused.
    await m.getByTestId('favorite-details').getByRole('button', { name: '편집' }).click();
    await m.getByTestId('favorite-title').fill('   ');
    await m.getByRole('button', { name: '저장', exact: true }).click();
    expect(await m.getByTestId('favorite-editor').count()).toBe(1);
    await m.getByTestId('favorite-editor').getByRole('button', { name: '취소' }).click();

    // Delete asks first; the first remaining entry is selected.
    const cards = m.getByTestId('favorite-list');
    expect(await cards.locator('[data-favorite-id]').first().innerText()).toContain('앱 · Notes');
    await cards.locator('[data-favorite-id]').first().getByRole('button', { name: '삭제' }).click();
    await cards.getByRole('button', { name: '삭제 확인' }).click();
    expect((await stored(page)).map((f: { title: string }) => f.title)).toEqual(['Docs']);
    expect((await m.getByTestId('favorite-details').innerText()).split('\n')[0]).toBe('Docs');

    await m.getByRole('button', { name: '닫기', exact: true }).first().click({ position: { x: 5, y: 5 } });
    expect(await m.count()).toBe(0);
    expect(await node.getByTestId('favorite-count').innerText()).toBe('저장됨 1개');
    expect(app.pageErrors).toEqual([]);
  });

  it('a failing profile list leaves Default and shows the error', async () => {
    const error = 'Chrome 프로필을 읽을 수 없습니다 (Chrome 설치·실행 이력이 있는지 확인): No such file or directory (os error 2)';
    app = await openApp({ commands: core({ list_chrome_profiles: { $error: error } }) });
    const node = await openManager(app);
    await node.getByRole('button', { name: '즐겨찾기 관리' }).click();
    const m = app.page.getByTestId('favorites-manager');
    await m.getByTestId('favorite-add-website').click();
    await expect.poll(() => m.getByTestId('favorite-profile-error').innerText()).toBe(error);
    expect(await m.getByTestId('favorite-profile').locator('option').allInnerTexts()).toEqual(['Default (Default)']);
    // Cancelling the new entry's editing keeps it stored.
    await m.getByTestId('favorite-editor').getByRole('button', { name: '취소' }).click();
    expect(await m.getByTestId('favorite-details').innerText()).toContain('새 웹사이트');
    expect(await stored(app.page)).toHaveLength(1);
  });
});
