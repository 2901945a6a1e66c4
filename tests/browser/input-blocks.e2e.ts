// The app and input blocks in the whole app (Chromium, fake native core): they are in the palette and
// run in order with their commands, the key-press editor records a chord, and a captured point lands in
// the mouse block that asked for it.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, runCalls, type OpenApp } from './lib/harness';
import { logLines, storedValue, successLines, waitForLog } from './lib/records';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });
const workflow = (blocks: unknown[]) => ({ id: 'wf', name: '입력', blocks, edges: [], schedule: null, hotkey: null, updatedAt: 1 });

describe('app and input blocks', () => {
  it('are offered in the palette with the defaults of a new block', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: [workflow([])] } });
    const page = app.page;
    await page.getByTestId('workflow-row').first().click();
    const offered = await page.getByTestId('block-group').evaluateAll((groups) =>
      groups.map((g) => [...g.querySelectorAll('[data-block-type]')].map((b) => b.getAttribute('data-block-type'))),
    );
    expect(offered.slice(0, 2)).toEqual([
      ['open_finder', 'favorite', 'delay'],
      ['keystroke', 'shortcut', 'mouse_click', 'notification'],
    ]);
    for (const type of ['open_finder', 'delay', 'keystroke', 'shortcut', 'mouse_click', 'notification']) {
      await page.locator(`[data-block-type="${type}"]`).click();
    }
    // Counted in the store: the canvas keeps blocks outside the view out of the page.
    const bridge = app.bridge;
    const saved = () => bridge.callsOf('save_workflows').at(-1)?.args.workflows as { blocks: unknown[] }[] | undefined;
    await expect.poll(() => saved()?.[0].blocks.length).toBe(6);
    const last = app.bridge.callsOf('save_workflows').at(-1)!.args.workflows as { blocks: { type: string; title: string; value: string }[] }[];
    expect(last[0].blocks.map((b) => [b.type, b.title, b.value])).toEqual([
      ['open_finder', 'Finder 열기', '/home/tester/Desktop'],
      ['delay', '대기', '2'],
      ['keystroke', '타이핑', 'Hello'],
      ['shortcut', '키 누르기', 'modifiers:;key:'],
      ['mouse_click', '마우스 클릭', 'x:540,y:380,btn:left'],
      ['notification', '알림', '완료되었습니다'],
    ]);
  });

  it('run in position order, each with its command, a template filled from the block before', async () => {
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [
          workflow([
            blk('a', 'open_app', '앱', 'TextEdit', 80),
            blk('c', 'system_control', '제어', 'app:TextEdit;action:maximize', 300),
            blk('d', 'delay', '잠깐', '0.2', 520),
            blk('k', 'keystroke', '입력', '{{ $json.value }}!', 740),
            blk('s', 'shortcut', '저장', 'modifiers:cmd;key:s;code:KeyS', 960),
            blk('m', 'mouse_click', '클릭', 'x:12,y:34,btn:right', 1180),
            blk('n', 'notification', '알림', '끝', 1400),
          ]),
        ],
        execute_applescript: '',
        control_system_app: 'maximized',
        simulate_keyboard_input: (args: { text: string }) => `Successfully typed keyboard sequence: ${args.text}`,
        simulate_shortcut: 'Command+S sent',
        move_and_click_mouse: (args: { x: number; y: number }) => `Successfully moved to (${args.x}, ${args.y}) and triggered Right`,
        show_notification: 'Notification displayed.',
      },
    });
    const page = app.page;
    await page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
    await waitForLog(page, '실행 완료', 15_000);
    const done = await successLines(page);
    expect(done).toEqual([
      '완료: 앱',
      '완료: 제어 → {"value":"maximized"}',
      '완료: 잠깐 → {"seconds":0.2,"value":"0.2s"}',
      '완료: 입력 → {"value":"Successfully typed keyboard sequence: 0.2s!"}',
      '완료: 저장 → {"value":"Command+S sent"}',
      '완료: 클릭 → {"value":"Successfully moved to (12, 34) and triggered Right"}',
      '완료: 알림 → {"value":"Notification displayed."}',
    ]);
    const sent = runCalls(app.bridge.calls).map((c) => [c.cmd, c.args]);
    expect(sent).toEqual([
      ['execute_applescript', { script: 'tell application "TextEdit" to activate' }],
      ['control_system_app', { appName: 'TextEdit', action: 'maximize' }],
      ['simulate_keyboard_input', { text: '0.2s!' }],
      ['simulate_shortcut', { modifiers: ['cmd'], key: 's', code: 'KeyS' }],
      ['move_and_click_mouse', { x: 12, y: 34, button: 'right' }],
      ['show_notification', { title: 'Brackwater', message: '끝' }],
    ]);
  });

  it('the key-press editor records a chord: Shift alone waits, Escape is recorded and keeps the dialog', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: [workflow([blk('k', 'shortcut', '키 누르기', 'modifiers:;key:', 80)])] } });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="k"]').dblclick();
    const capture = page.getByTestId('shortcut-capture');
    expect([await capture.innerText(), await capture.getAttribute('title')]).toEqual(['키 입력', '클릭 후 키를 눌러 설정']);
    await capture.click();
    expect(await capture.getAttribute('title')).toBe('키를 누르거나 다시 클릭해 취소');
    expect(await capture.evaluate((e) => [getComputedStyle(e).outlineColor, e === document.activeElement])).toEqual(['rgb(100, 210, 255)', true]);
    await page.keyboard.press('Shift');
    expect(await capture.getAttribute('data-recording')).toBe('true');
    await page.keyboard.press('Meta+Shift+Digit4');
    await expect.poll(() => storedValue(app!, 'k')).toBe('modifiers:shift,cmd;key:4;code:Digit4');
    expect(await capture.innerText()).toBe('⇧⌘4');
    await app.screenshot('input-shortcut-editor');

    await capture.click();
    await page.keyboard.press('Escape');
    await expect.poll(() => storedValue(app!, 'k')).toBe('modifiers:;key:escape;code:Escape');
    expect(await page.locator('.node-detail').count()).toBe(1);
    expect(await capture.innerText()).toBe('Esc');

    // a second click cancels without a change; Space is recorded and its release starts nothing
    await capture.click();
    await capture.click();
    expect(await capture.getAttribute('data-recording')).toBeNull();
    await capture.click();
    await page.keyboard.press('Space');
    await expect.poll(() => storedValue(app!, 'k')).toBe('modifiers:;key:space;code:Space');
    expect(await capture.getAttribute('data-recording')).toBeNull();
  });

  it('a captured point goes into the waiting mouse block with its button; none waiting, nothing happens', async () => {
    app = await openApp({
      commands: { ...QUIET_CORE, start_capture: 'Coordinate capture mode started.', load_workflows: [workflow([blk('m', 'mouse_click', '클릭', 'x:1,y:2,btn:right', 80)])] },
    });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="m"]').dblclick();
    const dialog = page.locator('.node-detail');
    const set = dialog.getByRole('button', { name: '클릭 좌표 설정하기' });
    expect(await set.getAttribute('title')).toBe('Command+C를 누른 채 클릭한 좌표로 설정');
    expect(await dialog.locator('input[type=number]').evaluateAll((els) => els.map((e) => [(e as HTMLInputElement).value, e.getAttribute('placeholder')]))).toEqual([
      ['1', 'X'],
      ['2', 'Y'],
    ]);
    await dialog.locator('input[placeholder="X"]').fill('');
    await expect.poll(() => storedValue(app!, 'm')).toBe('x:0,y:2,btn:right');

    await set.click();
    await app.bridge.waitForCall('start_capture');
    await app.bridge.emit(page, 'capture-started');
    // the capture card lies above the block editor that started it
    const card = page.getByTestId('capture-overlay').getByText('좌표 캡처 중');
    const at = (await card.boundingBox())!;
    expect(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest('[data-testid="capture-overlay"]') != null, [at.x + at.width / 2, at.y + at.height / 2])).toBe(true);
    await app.bridge.emit(page, 'coordinate-captured', { x: 10.6, y: 20.4 });
    await expect.poll(() => storedValue(app!, 'm')).toBe('x:11,y:20,btn:right');
    const lines = await logLines(page);
    expect(lines.slice(-3)).toEqual([
      ['캡처 모드 — Command+C를 누른 채 클릭', 'info'],
      ['좌표 캡처 시작', 'system'],
      ['좌표 캡처: 11, 20', 'success'],
    ]);
    const saves = app.bridge.callsOf('save_workflows').length;
    await app.bridge.emit(page, 'coordinate-captured', { x: 99, y: 99 });
    // The next armed capture comes after it on the same road: only that capture's save and lines follow.
    await set.click();
    await app.bridge.waitForCall('start_capture', { count: 2 });
    await app.bridge.emit(page, 'capture-started');
    await app.bridge.emit(page, 'coordinate-captured', { x: 5, y: 6 });
    await expect.poll(() => storedValue(app!, 'm')).toBe('x:5,y:6,btn:right');
    const later = app.bridge.callsOf('save_workflows').slice(saves).map((c) => JSON.stringify(c.args));
    expect(later.length).toBeGreaterThan(0);
    expect(later.filter((c) => c.includes('x:99'))).toEqual([]);
    expect((await logLines(page)).slice(lines.length)).toEqual([
      ['캡처 모드 — Command+C를 누른 채 클릭', 'info'],
      ['좌표 캡처 시작', 'system'],
      ['좌표 캡처: 5, 6', 'success'],
    ]);
  });
});
