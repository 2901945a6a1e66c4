// The window's frame on the real binary: sidebar and new workflow, the language switch and the
// settings dialog against the real native core.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchApp, ROOT, untilOk, type LarkspurApp } from './lib/app';

const SHOTS = path.join(ROOT, 'build/screenshots');

describe('window frame', () => {
  let app: LarkspurApp;
  const js = <T>(body: string, args: unknown[] = []) => app.session.execute<T>(body, args);
  const click = async (css: string) => app.session.click(await app.session.findElement(css));
  const textOf = (css: string) => js<string>(`const e = document.querySelector(arguments[0]); return e ? e.innerText : null;`, [css]);
  const until = <T>(read: () => Promise<T>, ok: (v: T) => boolean, what: string, ms = 10_000) => untilOk(what, read, ok, ms);

  // The page as the driver renders it, beside the X capture; a driver snapshot may stall under load,
  // so it is best-effort.
  async function pageShot(name: string) {
    try {
      const b64 = await app.session.cmd<string>('GET', '/screenshot', undefined, 15_000);
      fs.writeFileSync(path.join(SHOTS, name), Buffer.from(b64, 'base64'));
    } catch {
      // no page snapshot this time
    }
  }

  beforeAll(async () => {
    fs.mkdirSync(SHOTS, { recursive: true });
    app = await launchApp();
    await until(() => js<boolean>('return !!document.querySelector("[data-testid=sidebar]");'), Boolean, 'the frame');
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('the language switch in Settings re-renders the frame and is kept', async () => {
    // Everything is granted here (below), so the dialog does not open by itself.
    await click('[data-testid=settings-button]');
    await until(() => textOf('[data-testid=settings-status]'), (t) => !!t, 'the status line');
    await click('[data-locale=ko]');
    expect(await textOf('[data-testid=header]')).toContain('워크플로우를 선택하세요');
    expect(await js('return [document.documentElement.lang, localStorage.getItem("larkspur.locale.v1")];')).toEqual(['ko', 'ko']);
    await click('[data-locale=en]');
    expect(await textOf('[data-testid=header]')).toContain('Select a workflow');
    expect(await textOf('[data-testid=sidebar]')).toContain('No saved workflows');
    expect(await js('return document.documentElement.lang;')).toBe('en');
    await click('[data-locale=ko]');
    expect(await textOf('[data-testid=sidebar]')).toContain('저장된 워크플로우가 없습니다');
  });

  it('the settings dialog shows the native connection and no missing permission on a display with XTEST', async () => {
    // The test display has XTEST and a readable root window, and Automation is always granted here.
    expect(await app.invoke('get_permissions_status')).toEqual({ accessibility: true, screen_recording: true, automation: true });
    expect(await textOf('[data-testid=settings-status]')).toBe('네이티브 연결됨 · larkspur-automation');
    expect(await js<number>('return document.querySelectorAll("[data-testid=permission-row]").length;')).toBe(0);
    expect(await js<boolean>('return !!document.querySelector("[data-testid=settings-alert]");')).toBe(false);
    await pageShot('ui-shell-settings.png');
    app.windowScreenshot(path.join(SHOTS, 'ui-shell-settings-window.png'));
    await click('[data-testid=settings-modal] button[aria-label=close]');
    expect(await js<boolean>('return !!document.querySelector("[data-testid=settings-modal]");')).toBe(false);
  });

  it('a blank workflow made from the sidebar is listed and stored by the core', async () => {
    await click('[data-testid=sidebar-new]');
    await until(() => textOf('[data-testid=new-workflow-modal]'), (t) => !!t && t.includes('빈 워크플로우'), 'the dialog');
    await click('[data-testid=new-blank]');
    const rows = await until(
      () => js<number>('return document.querySelectorAll("[data-testid=workflow-row]").length;'),
      (n) => n === 1,
      'one workflow row',
    );
    expect(rows).toBe(1);
    // The row shows as soon as the list changes; the dialog closes once the core has stored it.
    await until(
      () => js<boolean>('return !!document.querySelector("[data-testid=new-workflow-modal]");'),
      (open) => !open,
      'the dialog closing',
    );
    const name = await js<string>('return document.querySelector("[data-testid=workflow-name]").value;');
    expect(await textOf('[data-testid=workflow-row]')).toContain(name);
    const file = path.join(app.dataDir, 'workflows.json');
    const stored = await until(
      async () => (fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null),
      (v) => Array.isArray(v) && v.length === 1,
      'workflows.json',
    );
    expect(stored[0].name).toBe(name);

    // Collapse and expand keep the list.
    await click('[data-testid=sidebar] button[title="접기"]');
    await click('[data-testid=sidebar] button[title="사이드바 펼치기"]');
    expect(await js<number>('return document.querySelectorAll("[data-testid=workflow-row]").length;')).toBe(1);

    await pageShot('ui-shell-main.png');
    app.windowScreenshot(path.join(SHOTS, 'ui-shell-main-window.png'));
  });
});
