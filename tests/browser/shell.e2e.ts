import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { REFRESH_INTERVAL_MS } from '../../src/hooks/systemEnvStore';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

// The window's frame against a fake native core: layout in both languages, the settings dialog,
// native events and the help viewer.

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const text = (sel: string) => app!.page.locator(sel).innerText();
const lang = () => app!.page.evaluate(() => document.documentElement.lang);
const stored = (k: string) => app!.page.evaluate((key) => localStorage.getItem(key), k);
const logLines = () => app!.page.locator('[data-log-type]').allInnerTexts();

const MISSING_ALL = { accessibility: false, screen_recording: false, automation: false };
const GRANTED = { accessibility: true, screen_recording: true, automation: true };

describe('layout', () => {
  it('renders in Korean from a Korean system, and in English when English is stored', async () => {
    app = await openApp();
    expect(await lang()).toBe('ko');
    expect(await text('[data-testid=header]')).toContain('워크플로우를 선택하세요');
    expect(await text('[data-testid=sidebar]')).toContain('새 워크플로우');
    expect(await text('[data-testid=sidebar]')).toContain('저장된 워크플로우가 없습니다');
    expect(await text('[data-testid=content]')).toContain('+ 새 워크플로우 만들기');
    expect(await logLines()).toEqual([expect.stringMatching(/^\d\d:\d\d:\d\d\s+Brackwater ready$/)]);
    await app.screenshot('shell-layout-ko');
    expect(app.pageErrors).toEqual([]);
    await app.close();

    app = await openApp({ storage: { 'larkspur.locale.v1': 'en' } });
    expect(await lang()).toBe('en');
    expect(await text('[data-testid=header]')).toContain('Select a workflow');
    expect(await text('[data-testid=sidebar]')).toContain('No saved workflows');
    expect(await text('[data-testid=content]')).toContain('+ Create a workflow');
    await app.page.getByTitle('Collapse').click();
    await app.page.getByTitle('Expand sidebar').waitFor();
    await app.screenshot('shell-layout-en');
  });

  it('switching the language in Settings re-renders the frame at once and sets the document language', async () => {
    app = await openApp();
    await app.page.getByTitle('설정').click();
    const modal = app.page.getByTestId('settings-modal');
    expect(await modal.getByTestId('active-locale').innerText()).toBe('KO');
    await modal.locator('[data-locale=en]').click();
    expect(await text('[data-testid=header]')).toContain('Select a workflow');
    expect(await modal.getByTestId('active-locale').innerText()).toBe('EN');
    expect(await modal.innerText()).toContain('Usage stats (opt-in)');
    expect([await lang(), await stored('larkspur.locale.v1')]).toEqual(['en', 'en']);
    await modal.locator('[data-locale=system]').click();
    expect(await text('[data-testid=header]')).toContain('워크플로우를 선택하세요');
    expect([await lang(), await stored('larkspur.locale.v1')]).toEqual(['ko', null]);
    await modal.locator('[data-locale=en]').click();
    await app.page.reload();
    await app.page.getByText('Select a workflow').waitFor();
    expect(await lang()).toBe('en');
  });

  it('the new-workflow dialog shows the blank choice and the preset, and its backdrop closes it', async () => {
    app = await openApp();
    await app.page.getByText('+ 새 워크플로우 만들기').click();
    const modal = app.page.getByTestId('new-workflow-modal');
    expect(await modal.innerText()).toMatch(/새 워크플로우[\s\S]*빈 워크플로우[\s\S]*블록을 직접 추가해 처음부터 만듭니다[\s\S]*프리셋[\s\S]*웹페이지 열기/);
    await app.page.getByTestId('new-workflow-backdrop').click({ position: { x: 5, y: 5 } });
    expect(await modal.count()).toBe(0);
  });
});

describe('settings dialog', () => {
  it('opens by itself after the first real answer, lists the missing permissions and requests one', async () => {
    let status = { ...MISSING_ALL };
    app = await openApp({
      clock: true,
      commands: {
        ...QUIET_CORE,
        get_permissions_status: () => status,
        request_screen_recording_permission: null,
        open_privacy_settings: null,
      },
    });
    const modal = app.page.getByTestId('settings-modal');
    await modal.waitFor();
    expect(await app.page.getByTestId('settings-alert').count()).toBe(1);
    expect(await modal.getByTestId('settings-status').innerText()).toBe('네이티브 연결됨 · larkspur-automation');
    const rows = modal.getByTestId('permission-row');
    expect(await rows.evaluateAll((els) => els.map((e) => e.getAttribute('data-kind')))).toEqual([
      'accessibility',
      'automation',
      'screenRecording',
    ]);
    expect(await rows.first().innerText()).toMatch(/손쉬운 사용[\s\S]*필요[\s\S]*키보드·마우스·전역 단축키에 필요합니다\.[\s\S]*시스템 설정 열기/);
    expect(await modal.getByTestId('executable-path').innerText()).toBe('/opt/larkspur/larkspur-automation');
    await app.screenshot('shell-settings-missing');

    const screen = modal.locator('[data-kind=screenRecording]');
    await screen.getByTestId('permission-request').click();
    await screen.getByText('대기 중…').waitFor();
    expect(await screen.getByTestId('permission-request').isDisabled()).toBe(true);
    // Amber once the colour transition has run.
    await expect
      .poll(() => screen.getByTestId('permission-request').evaluate((e) => getComputedStyle(e).color))
      .toBe('rgb(255, 189, 46)');
    expect(app.bridge.callsOf('open_privacy_settings').map((c) => c.args)).toEqual([{ pane: 'screen' }]);
    expect(await modal.getByTestId('restart-hint').innerText()).toBe(
      '화면 기록 권한은 허용 후 앱을 완전히 종료했다가 다시 실행해야 반영될 수 있습니다.',
    );
    await app.screenshot('shell-settings-waiting');

    // A refresh has ended once its last read, the installed apps, was asked for.
    const refreshed = async (more: number) => {
      const seen = app!.bridge.callsOf('list_installed_apps').length;
      await app!.page.clock.runFor(REFRESH_INTERVAL_MS * more);
      await app!.bridge.waitForCall('list_installed_apps', { count: seen + more });
    };
    status = { ...status, screen_recording: true };
    await screen.waitFor({ state: 'detached', timeout: 5000 });
    expect(await modal.getByTestId('restart-hint').count()).toBe(0);
    await refreshed(1);
    expect((await logLines()).filter((l) => l.endsWith('화면 기록 권한 승인됨'))).toHaveLength(1);

    const sw = modal.getByTestId('telemetry-switch');
    expect(await sw.getAttribute('aria-checked')).toBe('false');
    await sw.click();
    expect([await sw.getAttribute('aria-checked'), await stored('larkspur.telemetry.optIn')]).toEqual(['true', '1']);

    await app.page.getByTestId('settings-backdrop').click({ position: { x: 5, y: 5 } });
    await refreshed(2); // a few more refreshes: it does not open again
    expect(await modal.count()).toBe(0);
  });

  it('with everything granted it stays closed and, opened, shows no permission row', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, get_permissions_status: GRANTED } });
    await app.bridge.waitForCall('get_permissions_status', { count: 2 });
    expect(await app.page.getByTestId('settings-modal').count()).toBe(0);
    expect(await app.page.getByTestId('settings-alert').count()).toBe(0);
    await app.page.getByTitle('설정').click();
    expect(await app.page.getByTestId('permission-row').count()).toBe(0);
  });

  it('in browser mode it says how to start the desktop app and offers nothing to press', async () => {
    app = await openApp({ native: false, commands: {}, clock: true });
    // Every refresh timer has run (a refresh without the shell asks nothing).
    await app.page.clock.runFor(REFRESH_INTERVAL_MS);
    expect(await app.page.getByTestId('settings-modal').count()).toBe(0);
    await app.page.getByTitle('설정').click();
    const status = await app.page.getByTestId('settings-status').innerText();
    expect(status).toContain('make run');
    const buttons = app.page.getByTestId('permission-request');
    expect(await buttons.count()).toBe(3);
    for (const b of await buttons.all()) expect(await b.isDisabled()).toBe(true);
    expect(app.console.some((l) => l.includes('[Simulator Invoke]'))).toBe(false);
    await app.screenshot('shell-settings-browser');
  });
});

describe('native events', () => {
  it('each listener is registered once under the development double mount; an event logs once', async () => {
    app = await openApp();
    const events = ['capture-started', 'coordinate-captured', 'capture-cancelled', 'schedule-fired', 'hotkey-fired'];
    // The recording panel's hook listens to its own three.
    events.push('recording-started', 'recording-event', 'recording-stopped');
    const each = async () => Promise.all(events.map((e) => app!.bridge.listenerCount(app!.page, e)));
    await expect.poll(each, { timeout: 5000 }).toEqual(events.map(() => 1));
    expect(await app.bridge.listenerCount(app.page)).toBe(events.length);

    expect(await app.bridge.emit(app.page, 'hotkey-fired', { workflowId: 'gone', name: '아침 루틴' })).toBe(1);
    expect(await app.bridge.emit(app.page, 'schedule-fired', { workflowId: 'w-id-only' })).toBe(1);
    // No block waits for a point: nothing at all happens.
    await app.bridge.emit(app.page, 'coordinate-captured', { x: 10.4, y: 20.6 });
    await expect.poll(() => logLines()).toHaveLength(3);
    const lines = (await logLines()).map((l) => l.replace(/^\d\d:\d\d:\d\d\s+/, ''));
    expect(lines).toEqual(['Brackwater ready', '단축키 실행: 아침 루틴', '스케줄 실행: w-id-only']);
    expect(await app.page.locator('[data-log-type=system]').count()).toBe(3);

    await app.bridge.emit(app.page, 'capture-started');
    await app.page.getByTestId('capture-overlay').waitFor();
    expect(await app.page.getByTestId('capture-overlay').innerText()).toMatch(/좌표 캡처 중[\s\S]*Command\+C를 누른 채 원하는 지점을 클릭[\s\S]*취소/);
    await app.screenshot('shell-capture');
    await app.page.getByTestId('capture-overlay').getByText('취소').click();
    await app.bridge.waitForCall('cancel_capture');
    expect(await app.page.getByTestId('capture-overlay').count()).toBe(0);
    expect((await logLines()).at(-1)).toMatch(/좌표 캡처 시작$/);
  });
});

describe('help viewer', () => {
  const DOCS = [
    ['README', 'Docs index'],
    ['ARCHITECTURE', 'Architecture'],
    ['DIRECTORY', 'Directory map'],
    ['BLOCKS', 'Blocks (LEGO modules)'],
    ['FEATURES', 'Features (V1)'],
    ['TROUBLESHOOTING', 'Troubleshooting'],
    ['DISTRIBUTION', 'Distribution (글로벌 Mac 직접 배포)'],
    ['MARKETING_GOALS', 'Marketing Goals (북극성)'],
    ['MARKETING_PHASE1_AFFILIATE', 'Phase 1 — 제휴마케팅 운영 가이드'],
    ['RELEASE', 'Release (서명 · 공증 · DMG · 자동 업데이트)'],
  ];

  it('opens every document, keeps the selection between openings, and opens web links outside', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, 'plugin:shell|open': null } });
    const page = app.page;
    await page.getByTitle('도움말').click();
    const modal = page.getByTestId('help-modal');
    expect(await modal.innerText()).toContain('도움말 · docs');
    const entries = page.getByTestId('help-list').locator('button');
    expect(await entries.allInnerTexts()).toEqual(DOCS.map(([id, title]) => `${title}\n${id}.md`));
    expect(await entries.first().getAttribute('aria-current')).toBe('true');
    const doc = page.getByTestId('help-doc');
    for (const [i, [, title]] of DOCS.entries()) {
      await entries.nth(i).click();
      expect(await doc.locator('h1').first().innerText()).toBe(title);
      expect(await entries.nth(i).getAttribute('aria-current')).toBe('true');
    }

    // Escape does nothing; the backdrop closes; the selection is kept.
    await page.keyboard.press('Escape');
    expect(await modal.count()).toBe(1);
    await page.getByTestId('help-backdrop').click({ position: { x: 5, y: 5 } });
    expect(await modal.count()).toBe(0);
    await page.getByTitle('도움말').click();
    expect(await doc.locator('h1').first().innerText()).toBe('Release (서명 · 공증 · DMG · 자동 업데이트)');

    await entries.nth(5).click();
    const link = doc.locator('a', { hasText: 'Google Cloud console' });
    expect([await link.getAttribute('href'), await link.getAttribute('target')]).toEqual([
      'https://console.cloud.google.com/apis/library',
      '_blank',
    ]);
    await link.click();
    await app.bridge.waitForCall('plugin:shell|open');
    expect(app.bridge.callsOf('plugin:shell|open')[0].args).toEqual({ path: 'https://console.cloud.google.com/apis/library' });
    expect(page.url()).toBe(app.url);
    await app.screenshot('shell-help');

    // A link to another document is text, not a link.
    await entries.nth(0).click();
    expect(await doc.locator('a', { hasText: 'ARCHITECTURE' }).count()).toBe(0);
    expect(await doc.getByText('ARCHITECTURE', { exact: true }).count()).toBeGreaterThan(0);
  });
});
