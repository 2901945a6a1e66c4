// The schedule and hotkey panels in the whole app (Chromium, fake native core): a recorded chord that
// conflicts shows its box and saves nothing until the user decides; every other change saves at once.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 120 } });
const wf = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  blocks: [blk(`${id}-1`, 'shell', 'Shell', 'echo hi', 80)],
  edges: [],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
  ...extra,
});

interface Saved {
  id: string;
  schedule: unknown;
  hotkey: unknown;
}

async function open(workflows: unknown[]) {
  app = await openApp({
    commands: { ...QUIET_CORE, load_workflows: workflows, list_installed_apps: [{ name: 'Figma', path: '/Applications/Figma.app', category: '생산성' }] },
  });
  await app.page.getByTestId('workflow-row').first().click();
  await app.page.getByTestId('hotkey-panel').waitFor();
  return app;
}

/** The list of the last save, once one more save than `before` has happened. */
async function nextSave(a: OpenApp, before: number): Promise<Saved[]> {
  const calls = await a.bridge.waitForCall('save_workflows', { count: before + 1 });
  return calls[calls.length - 1].args.workflows as Saved[];
}

describe('hotkey panel', () => {
  it('records a chord; a conflict waits for cancel, a suggestion or keep anyway; scope, app and clear save', async () => {
    const a = await open([
      wf('me', '보고서', { blocks: [blk('k', 'shortcut', '저장 키', 'modifiers:cmd;key:s;code:KeyS', 80)] }),
      wf('other', '다른 흐름', { hotkey: { enabled: true, modifiers: ['ctrl', 'cmd'], key: 's', code: 'KeyS', scope: 'app', appName: 'Figma' } }),
    ]);
    const page = a.page;
    const panel = page.getByTestId('hotkey-panel');
    const chord = page.getByTestId('hotkey-chord');
    const saves = () => a.bridge.callsOf('save_workflows').length;
    expect(await chord.innerText()).toBe('키 입력');
    expect(await chord.getAttribute('title')).toBe('클릭 후 키를 눌러 단축키 설정');
    expect(await panel.getByRole('switch', { name: '단축키' }).getAttribute('aria-checked')).toBe('false');

    // A modifier alone keeps recording; Command+S conflicts and saves nothing.
    let before = saves();
    await chord.click();
    expect(await chord.getAttribute('data-recording')).toBe('true');
    await page.keyboard.press('Shift');
    expect(await chord.getAttribute('data-recording')).toBe('true');
    await page.keyboard.press('Meta+KeyS');
    const box = page.getByTestId('hotkey-conflict');
    await box.waitFor();
    expect(await box.locator('p').innerText()).toBe('⌘S는 macOS 공통의 저장 단축키와 충돌할 수 있습니다. 계속 등록하시겠습니까?');
    expect(await box.locator('li').allInnerTexts()).toEqual([
      '⌘S는 이 워크플로우의 「저장 키」 블록과 같습니다.',
      '⌘S는 macOS 공통의 저장 단축키와 충돌할 수 있습니다.',
      '⌘S는 Figma의 저장 단축키와 충돌할 수 있습니다.',
      '⌘S는 Visual Studio Code의 저장 단축키와 충돌할 수 있습니다.',
    ]);
    expect(await box.getByRole('button').allInnerTexts()).toEqual(['⌥⌘S', '⌃⌘S', '⌃⌥⌘S', '취소', '계속 등록']);
    await a.screenshot('triggers-hotkey-conflict');
    expect(saves()).toBe(before);
    expect(await chord.innerText()).toBe('키 입력');

    await box.getByRole('button', { name: '취소' }).click();
    expect(await box.count()).toBe(0);
    expect(saves()).toBe(before);

    // Keep anyway: saved on, app scope without an app, so the amber line shows.
    await chord.click();
    await page.keyboard.press('Meta+KeyS');
    await box.getByRole('button', { name: '계속 등록' }).click();
    let list = await nextSave(a, before);
    expect(list[0].hotkey).toEqual({ enabled: true, modifiers: ['cmd'], key: 's', code: 'KeyS', scope: 'app', appName: '' });
    expect(await chord.innerText()).toBe('⌘S');
    expect(await panel.innerText()).toContain('대상 앱을 선택하세요. 앱을 지정하지 않으면 단축키가 실행되지 않습니다.');
    expect(await page.getByTestId('workflow-row').first().innerText()).toContain('1 blocks · ⌘S');

    // A suggestion is checked again: ⌃⌘S is taken by the other workflow, whose app (Figma) overlaps an
    // app scope without a name.
    before = saves();
    await chord.click();
    await page.keyboard.press('Meta+KeyS');
    await box.getByRole('button', { name: '⌃⌘S' }).click();
    expect(await box.locator('p').innerText()).toBe('⌃⌘S는 워크플로우 「다른 흐름」에서 이미 사용 중입니다. 계속 등록하시겠습니까?');
    expect(await box.locator('li').count()).toBe(0);
    expect(saves()).toBe(before);
    await box.getByRole('button', { name: '⌃⌥⌘S' }).click();
    list = await nextSave(a, before);
    expect(list[0].hotkey).toMatchObject({ enabled: true, modifiers: ['ctrl', 'alt', 'cmd'], key: 's', code: 'KeyS' });
    expect(await box.count()).toBe(0);

    // Global scope re-checks the chord; an app picked from the picker narrows it again.
    before = saves();
    await panel.getByRole('button', { name: '전역' }).click();
    list = await nextSave(a, before);
    expect(list[0].hotkey).toMatchObject({ enabled: true, scope: 'global', modifiers: ['ctrl', 'alt', 'cmd'] });
    expect(await page.getByTestId('workflow-row').first().innerText()).toContain('⌃⌥⌘S 전역');
    expect(await page.getByTestId('hotkey-app').count()).toBe(0);

    // Off, then clear: the empty hotkey.
    before = saves();
    await panel.getByRole('switch', { name: '단축키' }).click();
    list = await nextSave(a, before);
    expect(list[0].hotkey).toMatchObject({ enabled: false, scope: 'global' });
    expect(await page.getByTestId('workflow-row').first().innerText()).not.toContain('⌃⌥⌘S');
    before = saves();
    await panel.getByRole('button', { name: '지우기' }).click();
    list = await nextSave(a, before);
    expect(list[0].hotkey).toEqual({ enabled: false, modifiers: [], key: '', code: '', scope: 'app', appName: '' });
    expect(await chord.innerText()).toBe('키 입력');
    expect(a.pageErrors).toEqual([]);
  });

  it('the switch of a hotkey without a chord starts recording; a key the canvas would take is recorded instead', async () => {
    const a = await open([wf('me', '보고서'), wf('two', 'Two', { hotkey: { enabled: true, modifiers: ['alt'], key: 'd', code: 'KeyD', scope: 'app', appName: 'Slack' } })]);
    const page = a.page;
    // a selected node: Delete would remove it if the canvas saw the key
    await page.locator('.react-flow__node').first().click();
    await page.getByRole('switch', { name: '단축키' }).click();
    expect(await page.getByTestId('hotkey-chord').getAttribute('data-recording')).toBe('true');
    const before = a.bridge.callsOf('save_workflows').length;
    await page.keyboard.press('Delete');
    const list = await nextSave(a, before);
    expect(list[0].hotkey).toEqual({ enabled: true, modifiers: [], key: 'delete', code: 'Delete', scope: 'app', appName: '' });
    expect(await page.locator('.react-flow__node').count()).toBe(1);

    // Picking the app checks the chord again and saves it with the app; another workflow's chord for
    // another app does not conflict.
    await page.getByTestId('hotkey-app').getByRole('button').first().click();
    await page.getByTestId('app-row').filter({ hasText: 'Figma' }).click();
    let saved = await nextSave(a, before + 1);
    expect(saved[0].hotkey).toEqual({ enabled: true, modifiers: [], key: 'delete', code: 'Delete', scope: 'app', appName: 'Figma' });
    expect(await page.getByTestId('hotkey-panel').innerText()).not.toContain('대상 앱을 선택하세요');
    await page.getByTestId('hotkey-chord').click();
    await page.keyboard.press('Alt+KeyD');
    saved = await nextSave(a, before + 2);
    expect(await page.getByTestId('hotkey-conflict').count()).toBe(0);
    expect(saved[0].hotkey).toEqual({ enabled: true, modifiers: ['alt'], key: 'd', code: 'KeyD', scope: 'app', appName: 'Figma' });

    // Selecting the other workflow shows its hotkey; blur ends recording without a change.
    await page.getByTestId('workflow-row').nth(1).click();
    expect(await page.getByTestId('hotkey-chord').innerText()).toBe('⌥D');
    expect(await page.getByTestId('workflow-row').nth(1).innerText()).toContain('⌥D @Slack');
    await page.getByTestId('hotkey-chord').click();
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    expect(await page.getByTestId('hotkey-chord').getAttribute('data-recording')).toBeNull();
    expect(await page.getByTestId('hotkey-chord').innerText()).toBe('⌥D');
  });
});

describe('schedule panel', () => {
  it('switches on, takes a preset and any typed text, and the sidebar shows the cron', async () => {
    const a = await open([wf('me', '매일 보고')]);
    const page = a.page;
    const panel = page.getByTestId('schedule-panel');
    const cron = page.getByTestId('schedule-cron');
    expect(await cron.inputValue()).toBe('0 9 * * *');
    expect(await cron.isDisabled()).toBe(true);
    expect(await cron.getAttribute('placeholder')).toBe('0 9 * * *');
    expect(await cron.getAttribute('title')).toBe('Cron: 분 시 일 월 요일');
    const presets = panel.getByRole('button');
    expect(await presets.allInnerTexts()).toEqual(['매일 09:00', '평일 09:00', '매시간', '1분마다']);
    expect(await panel.getByRole('button', { name: '1분마다' }).isDisabled()).toBe(true);

    let before = a.bridge.callsOf('save_workflows').length;
    await panel.getByRole('switch', { name: '스케줄' }).click();
    expect((await nextSave(a, before))[0].schedule).toEqual({ enabled: true, cron: '0 9 * * *' });
    expect(await panel.getByRole('button', { name: '매일 09:00' }).getAttribute('aria-pressed')).toBe('true');

    before = a.bridge.callsOf('save_workflows').length;
    await panel.getByRole('button', { name: '1분마다' }).click();
    expect((await nextSave(a, before))[0].schedule).toEqual({ enabled: true, cron: '*/1 * * * *' });
    expect(await panel.getByRole('button', { name: '1분마다' }).getAttribute('aria-pressed')).toBe('true');
    expect(await panel.getByRole('button', { name: '매일 09:00' }).getAttribute('aria-pressed')).toBe('false');

    await cron.fill('');
    await cron.pressSequentially('5 4 * * 0 x');
    // keys typed while a save is under way go out together in the save after it
    await expect
      .poll(() => (a.bridge.callsOf('save_workflows').at(-1)!.args.workflows as Saved[])[0].schedule)
      .toEqual({ enabled: true, cron: '5 4 * * 0 x' });
    expect(await page.getByTestId('workflow-row').first().innerText()).toContain('1 blocks · 5 4 * * 0 x');
    await a.screenshot('triggers-schedule');
  });
});
