// The web blocks in the whole app (Chromium, fake native core): their editors write the stored form, and a
// workflow opens a page, waits for the extension's signal, reads the page and clicks in it.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, runCalls, type OpenApp } from './lib/harness';
import { storedValue, successLines, waitForLog } from './lib/records';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });
const workflow = (blocks: unknown[]) => ({ id: 'wf', name: '웹', blocks, edges: [], schedule: null, hotkey: null, updatedAt: 1 });

const options = (page: Page, select: string) =>
  page.locator(`.node-detail ${select}`).evaluate((s) => [...(s as HTMLSelectElement).options].map((o) => [o.value, o.text]));

describe('web blocks', () => {
  it('the palette offers the navigation block with its default', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: [workflow([])] } });
    const page = app.page;
    await page.getByTestId('workflow-row').first().click();
    const web = page.getByTestId('block-group').filter({ has: page.locator('[data-block-type="web_navigate"]') });
    expect(await web.locator('[data-block-type]').evaluateAll((els) => els.map((e) => e.getAttribute('data-block-type')))).toEqual(['web_navigate']);
    await page.locator('[data-block-type="web_navigate"]').click();
    await expect.poll(() => page.locator('.react-flow__node').count()).toBe(1);
    const last = app.bridge.callsOf('save_workflows').at(-1)!.args.workflows as { blocks: { type: string; title: string; value: string }[] }[];
    expect(last[0].blocks.map((b) => [b.type, b.title, b.value])).toEqual([['web_navigate', '웹 URL 열기', 'browser:Google Chrome;url:https://www.google.com;newTab:0']]);
  });

  it('editors show their fields and write the stored form', async () => {
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [
          workflow([
            blk('n', 'web_navigate', '열기', 'browser:Safari;url:https://a.example/x:1;newTab:yes', 80),
            blk('c', 'web_click', '클릭', 'browser:Google Chrome;selector:#go;x:5;y:6;btn:left', 320),
            blk('e', 'web_extract', '추출', '', 560),
            blk('w', 'web_loading_wait', '대기', 'mode:websocket;browser:Safari;timeout:0', 800),
          ]),
        ],
      },
    });
    const page = app.page;
    const dialog = page.locator('.node-detail');

    await page.locator('.react-flow__node[data-id="n"]').dblclick();
    expect(await options(page, 'select')).toEqual([
      ['Google Chrome', 'Google Chrome'],
      ['Safari', 'Safari'],
    ]);
    const url = dialog.getByPlaceholder('https://… 또는 {{ $json.url }}');
    expect(await url.inputValue()).toBe('https://a.example/x:1');
    const newTab = dialog.getByLabel('새 탭에서 열기');
    expect(await newTab.isChecked()).toBe(true);
    expect(await dialog.getByText('끄면 현재 활성 탭에서 URL만 바꿉니다.').isVisible()).toBe(true);
    await url.fill('https://b.example/');
    await expect.poll(() => storedValue(app!, 'n')).toBe('browser:Safari;url:https://b.example/;newTab:1');
    await newTab.uncheck();
    await expect.poll(() => storedValue(app!, 'n')).toBe('browser:Safari;url:https://b.example/;newTab:0');
    await app.screenshot('web-navigate-editor');
    await dialog.locator('.node-close').click();

    await page.locator('.react-flow__node[data-id="c"]').dblclick();
    expect(await dialog.getByPlaceholder('CSS selector (우선) 또는 {{ $json.selector }}').inputValue()).toBe('#go');
    expect(await dialog.getByText('selector가 있으면 JS 클릭, 없으면 좌표 폴백').isVisible()).toBe(true);
    expect(await options(page, 'select >> nth=1')).toEqual([
      ['left', 'left'],
      ['right', 'right'],
    ]);
    await dialog.getByPlaceholder('x 폴백').fill('');
    await expect.poll(() => storedValue(app!, 'c')).toBe('browser:Google Chrome;selector:#go;x:0;y:6;btn:left');
    await dialog.locator('select').nth(1).selectOption('right');
    await expect.poll(() => storedValue(app!, 'c')).toBe('browser:Google Chrome;selector:#go;x:0;y:6;btn:right');
    await dialog.locator('.node-close').click();

    await page.locator('.react-flow__node[data-id="e"]').dblclick();
    expect(await options(page, 'select[aria-label="browser"]')).toEqual([
      ['Google Chrome', 'Chrome'],
      ['Safari', 'Safari'],
    ]);
    expect(await options(page, 'select[aria-label="kind"]')).toEqual([
      ['og', 'OG 태그'],
      ['links', '링크'],
      ['images', '이미지'],
      ['text', '본문 텍스트'],
      ['html', 'HTML 일부'],
      ['all', '전체 요약'],
    ]);
    expect(await options(page, 'select[aria-label="output"]')).toEqual([
      ['log', '로그'],
      ['clipboard', '클립보드'],
      ['notification', '알림'],
    ]);
    await dialog.locator('select[aria-label="kind"]').selectOption('links');
    await dialog.getByPlaceholder('CSS 선택자 (선택, 예: article h1)').fill('article a');
    await expect.poll(() => storedValue(app!, 'e')).toBe('browser:Google Chrome;kind:links;selector:article a;output:log');
    await app.screenshot('web-extract-editor');
    await dialog.locator('.node-close').click();

    await page.locator('.react-flow__node[data-id="w"]').dblclick();
    expect(await options(page, 'select[aria-label="mode"]')).toEqual([
      ['applescript', 'DOM 검사'],
      ['websocket', '확장 신호'],
      ['sleep', '단순 대기'],
    ]);
    const timeout = dialog.locator('input[aria-label="timeout"]');
    expect(await timeout.inputValue()).toBe('20');
    await timeout.fill('7');
    await expect.poll(() => storedValue(app!, 'w')).toBe('mode:websocket;browser:Safari;timeout:7');
    await timeout.fill('');
    await expect.poll(() => storedValue(app!, 'w')).toBe('mode:websocket;browser:Safari;timeout:20');
    for (const el of await dialog.locator('select, input').all()) expect(await el.isDisabled()).toBe(false);
  });

  it('a workflow opens a page, waits for the signal, reads the links and clicks one', async () => {
    let checks = 0;
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [
          workflow([
            blk('n', 'web_navigate', '열기', 'browser:Google Chrome;url:https://shop.example/list;newTab:1', 80),
            blk('w', 'web_loading_wait', '로딩', 'mode:websocket;browser:Google Chrome;timeout:10', 320),
            blk('e', 'web_extract', '링크', 'browser:Google Chrome;kind:links;selector:;output:log', 560),
            blk('c', 'web_click', '첫 링크', 'browser:Google Chrome;selector:a[href="{{ $json.items[0].href }}"];x:0;y:0;btn:left', 800),
          ]),
        ],
        web_navigate: '',
        reset_web_load_status: null,
        check_web_load_status: () => ++checks >= 3,
        web_extract: '[\n  {\n    "text": "첫째",\n    "href": "https://shop.example/1"\n  }\n]',
        web_click_selector: 'OK\n',
      },
    });
    const page = app.page;
    await page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
    await waitForLog(page, '실행 완료', 20_000);
    const done = await successLines(page);
    expect(done).toEqual([
      '완료: 열기',
      '완료: 로딩 → extension signal',
      '완료: 링크 → {"items":[{"text":"첫째","href":"https://shop.example/1"}]}',
      '완료: 첫 링크 → {"value":"OK\\n"}',
    ]);
    const sent = runCalls(app.bridge.calls).map((c) => c.cmd);
    expect(sent).toEqual([
      'web_navigate',
      'reset_web_load_status',
      'check_web_load_status',
      'check_web_load_status',
      'check_web_load_status',
      'web_extract',
      'web_click_selector',
    ]);
    const checksAt = app.bridge.callsOf('check_web_load_status').map((c) => c.at);
    expect(checksAt[2] - checksAt[0]).toBeGreaterThanOrEqual(790);
    expect(app.bridge.callsOf('web_navigate')[0].args).toEqual({ browser: 'Google Chrome', url: 'https://shop.example/list', newTab: true });
    expect(app.bridge.callsOf('web_extract')[0].args).toEqual({ browser: 'Google Chrome', kind: 'links', selector: '', output: 'log' });
    const script = app.bridge.callsOf('web_click_selector')[0].args.script as string;
    expect(script).toContain('document.querySelector("a[href=\\"https://shop.example/1\\"]")');
  });
});
