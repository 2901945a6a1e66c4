import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeSharedBrowser, installFakeBridge, REPO_ROOT, servedCsp, sharedBrowser, startStaticServer, type StaticServer } from './lib/harness';

// The app picker alone on a page (tests/browser/picker-host) against a fake native core.
const HOST_DIR = join(REPO_ROOT, 'build', 'picker-host');
const app = (name: string, category: string, path = `/usr/share/applications/${name}.desktop`) => ({ name, path, category, iconDataUrl: null });
const APPS = [
  app('Safari', '브라우저'),
  app('Google Chrome', '브라우저'),
  app('카카오톡', '커뮤니케이션'),
  app('Xcode', '개발'),
  app('Odd', '게임'),
  ...Array.from({ length: 10 }, (_, i) => app(`Tool ${i}`, '기타')),
  app('Plain', '기타', ''),
];

describe('app picker', () => {
  let server: StaticServer;
  beforeAll(async () => {
    execFileSync('npx', ['vite', 'build', '--config', 'tests/browser/picker-host/vite.config.ts'], { cwd: REPO_ROOT, stdio: 'pipe' });
  });
  afterAll(async () => {
    await server?.close();
    await closeSharedBrowser();
  });

  it('groups, stars, hides, searches, takes free text and loads icons one at a time', async () => {
    const context = await (await sharedBrowser()).newContext({ viewport: { width: 420, height: 560 } });
    let inFlight = 0;
    let maxListInFlight = 0;
    const bridge = await installFakeBridge(context, {
      get_app_icon: async (args: { path: string }) => {
        inFlight++;
        if (!args.path.includes('Safari')) maxListInFlight = Math.max(maxListInFlight, inFlight);
        await new Promise((r) => setTimeout(r, 60));
        inFlight--;
        return args.path.includes('Tool 1') ? null : 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
      },
    });
    await context.addInitScript({ content: `window.__pickerApps = ${JSON.stringify(APPS)}; window.__pickerValue = 'Safari';` });
    server = await startStaticServer({ root: HOST_DIR, csp: servedCsp([bridge.script]) });
    const page = await context.newPage();
    await page.goto(server.url);
    const picker = page.getByTestId('app-picker');
    await picker.locator('button').first().waitFor();
    expect(await picker.locator('button').first().innerText()).toContain('Safari');
    // The current value's icon is asked at once, before any opening.
    await bridge.waitForCall('get_app_icon');
    expect(bridge.callsOf('get_app_icon')[0].args).toEqual({ path: '/usr/share/applications/Safari.desktop' });

    const groups = () =>
      page.getByTestId('app-group').evaluateAll((els) =>
        els.map((g) => [g.getAttribute('data-group'), [...g.querySelectorAll('[data-testid=app-name]')].map((r) => (r as HTMLElement).innerText.trim())]),
      );
    await picker.locator('button').first().click();
    expect(await groups()).toEqual([
      ['브라우저', ['Safari', 'Google Chrome']],
      ['커뮤니케이션', ['카카오톡']],
      ['개발', ['Xcode']],
      ['기타', [...Array.from({ length: 10 }, (_, i) => `Tool ${i}`), 'Plain']],
    ]);

    const row = (name: string) => page.getByTestId('app-row').filter({ hasText: name });
    await row('Google Chrome').hover();
    await row('Google Chrome').getByTestId('app-star').click();
    expect((await groups())[0]).toEqual(['즐겨찾기', ['Google Chrome']]);
    expect((await groups())[1]).toEqual(['브라우저', ['Safari']]);
    expect(await page.evaluate(() => localStorage.getItem('brackwater-favorite-apps'))).toBe('["Google Chrome"]');

    await row('Xcode').hover();
    await row('Xcode').getByTestId('app-hide').click();
    expect((await groups()).map((g) => g[0])).not.toContain('개발');
    expect(await page.evaluate(() => localStorage.getItem('brackwater-hidden-apps'))).toBe('["Xcode"]');
    await page.getByTitle('숨긴 앱 보기').click();
    expect(await row('Xcode').evaluate((e) => getComputedStyle(e).opacity)).toBe('0.5');
    expect(await row('Xcode').getByTestId('app-hide').getAttribute('title')).toBe('숨김 해제');
    await page.getByTitle('숨긴 앱 숨기기').click();
    // Neither toggle selected a row.
    expect(await page.evaluate(() => window.__picker.changes)).toEqual([]);

    await page.getByPlaceholder('앱 검색…').fill('  CHROME ');
    expect(await groups()).toEqual([['즐겨찾기', ['Google Chrome']]]);
    await page.getByPlaceholder('앱 검색…').fill('zzz');
    expect(await page.getByTestId('app-picker-list').innerText()).toBe('앱이 없습니다');
    await page.getByPlaceholder('앱 검색…').fill('');

    // Icons: at most eight for the list, asked one at a time; null answers change nothing.
    // Wait until the ninth ask has been answered and its icon, if any, has reached the page.
    const settled = async () => {
      const paths = bridge.callsOf('get_app_icon').map((c) => c.args.path as string);
      const shown = await page.evaluate(() => window.__picker.icons.length);
      return paths.length >= 1 + 8 && inFlight === 0 && shown === paths.filter((p) => !p.includes('Tool 1')).length;
    };
    await expect.poll(settled, { timeout: 10_000 }).toBe(true);
    const asked = bridge.callsOf('get_app_icon').map((c) => c.args.path as string);
    expect(asked.length).toBe(1 + 8);
    expect(new Set(asked).size).toBe(asked.length);
    expect(asked).not.toContain('');
    expect(maxListInFlight).toBe(1);
    const icons = await page.evaluate(() => window.__picker.icons.map((i) => i[0]));
    expect(icons).toHaveLength(asked.filter((p) => !p.includes('Tool 1')).length);
    await page.screenshot({ path: join(REPO_ROOT, 'build', 'screenshots', 'shell-picker.png') });

    // Free text: every keystroke, even for a name no app has.
    await page.getByPlaceholder('직접 입력…').fill('');
    await page.getByPlaceholder('직접 입력…').pressSequentially('Nope');
    expect((await page.evaluate(() => window.__picker.changes)).slice(-4)).toEqual(['N', 'No', 'Nop', 'Nope']);

    await row('카카오톡').click();
    expect((await page.evaluate(() => window.__picker.changes)).at(-1)).toBe('카카오톡');
    expect(await page.getByTestId('app-picker-list').count()).toBe(0);
    expect(await picker.locator('button').first().innerText()).toContain('카카오톡');

    // Closed with an empty value: the prompt text; the outside layer closes an open list.
    await picker.locator('button').first().click();
    await page.getByPlaceholder('직접 입력…').fill('');
    expect(await picker.locator('button').first().innerText()).toMatch(/앱 선택$/);
    await page.getByTestId('app-picker-layer').click({ position: { x: 400, y: 540 } });
    expect(await page.getByTestId('app-picker-list').count()).toBe(0);
    await context.close();
  });
});
