// The hotkey panel and the input blocks on the real binary: a chord recorded in the panel of the window
// (posted through XTest) fires its workflow, whose mouse click, typing and key-press blocks reach the
// focused text field of a small X client of our own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, logLines, ROOT, until, type LarkspurApp } from './lib/app';
import { TextField } from './lib/textField';

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });

// The field sits right of the window (1380 wide at the left edge of the 1600 × 1000 screen).
const FIELD = { x: 1400, y: 120, width: 180, height: 50 };
const CENTRE = { x: FIELD.x + FIELD.width / 2, y: FIELD.y + FIELD.height / 2 };

const typing = {
  id: 'wf_typing',
  name: '필드 채우기',
  blocks: [
    blk('m', 'mouse_click', '필드 클릭', `x:${CENTRE.x},y:${CENTRE.y},btn:left`, 80),
    blk('k', 'keystroke', '인사', 'hello 세계', 320),
    blk('s', 'shortcut', '실행 취소', 'modifiers:ctrl,shift;key:z;code:KeyZ', 560),
  ],
  edges: [],
  schedule: null,
  hotkey: null,
  updatedAt: 1_700_000_000_000,
};

describe('a chord recorded in the window runs the input blocks into another client', () => {
  let app: LarkspurApp;
  let field: TextField;
  const stored = () => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')) as { hotkey: { enabled: boolean; scope: string } | null }[];
  const syncs = () => app.driverLog.join('').split('[Hotkey] Synced global shortcuts').length - 1;
  const postChord = (...keysyms: string[]) => execFileSync(path.join(ROOT, 'build/bin/chord_poster'), keysyms, { input: '\n' });

  beforeAll(async () => {
    app = await launchApp({ files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([typing]) } });
    await until('the canvas', async () => ((await app.session.execute<number>('return document.querySelectorAll(".react-flow__node").length')) === 3 ? true : undefined));
    field = new TextField(FIELD);
    await field.waitFor((l) => l.startsWith('ready '), 'mapped');
  });
  afterAll(async () => {
    field?.stop();
    await app?.stop();
  });

  it('the Desktop folder comes from the shell', async () => {
    expect(await app.invoke('plugin:path|resolve_directory', { directory: 'desktop' })).toBe(path.join(app.home, 'Desktop'));
    await expect(app.invoke('plugin:path|resolve_directory', { directory: 'home' })).rejects.toThrow(/unknown directory "home"/);
  });

  it('records Ctrl+Shift+L, fires on it, and the click, the text and the chord arrive in the field', async () => {
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);

    // Global scope first: with no chord yet it only changes the scope.
    await app.session.execute(`[...document.querySelectorAll('[data-testid="hotkey-panel"] button')].find((b) => b.textContent === '전역').click()`);
    await until('the scope in workflows.json', () => (stored()[0].hotkey?.scope === 'global' ? true : undefined));

    await app.session.execute(`document.querySelector('[data-testid="hotkey-chord"]').click()`);
    await until('recording', async () => ((await app.session.execute<string | null>(`return document.querySelector('[data-testid="hotkey-chord"]').dataset.recording ?? null`)) ? true : undefined));
    const before = syncs();
    postChord('Control_L', 'Shift_L', 'l');
    const hotkey = await until('the recorded hotkey in workflows.json', () => (stored()[0].hotkey?.enabled ? stored()[0].hotkey : undefined));
    expect(hotkey).toEqual({ enabled: true, modifiers: ['ctrl', 'shift'], key: 'l', code: 'KeyL', scope: 'global', appName: '' });
    expect(await app.session.execute<string>(`return document.querySelector('[data-testid="hotkey-chord"]').textContent`)).toBe('⌃⇧L');
    expect(await app.session.execute<string>(`return document.querySelector('[data-testid="workflow-row"]').textContent`)).toContain('3 blocks · ⌃⇧L 전역');
    await until('the save to re-register the hotkeys', () => (syncs() > before ? true : undefined));

    postChord('Control_L', 'Shift_L', 'l');
    const lines = await until('the run in the log', async () => {
      const all = await logLines(app);
      const i = all.findIndex((l) => l[0] === '단축키 실행: 필드 채우기');
      const j = all.findIndex((l, k) => k > i && l[0] === '실행 완료');
      return i >= 0 && j > i ? all.slice(i, j + 1) : undefined;
    }, 20_000);
    app.windowScreenshot(path.join(ROOT, 'build/screenshots/input-blocks-after-hotkey.png'));
    expect(lines.filter((l) => l[1] === 'success' || l[1] === 'error')).toEqual([
      ['완료: 필드 클릭 → {"value":"Successfully moved to (1490, 145) and triggered Left"}', 'success'],
      ['완료: 인사 → {"value":"Successfully typed keyboard sequence: hello 세계"}', 'success'],
      [expect.stringMatching(/^완료: 실행 취소 → \{"value":".+"\}$/), 'success'],
    ]);
    expect(app.driverLog.join('')).toContain("[Hotkey] Firing workflow '필드 채우기' (wf_typing) scope=global");

    await field.waitFor((l) => l === 'key z ctrl+shift', 'the chord of the key-press block');
    expect(field.lines.filter((l) => l.startsWith('click '))).toEqual([`click 1 ${CENTRE.x} ${CENTRE.y}`]);
    expect(field.lines.filter((l) => l.startsWith('text ')).at(-1)).toBe('text "hello 세계"');
    // the hotkey's own chord went to the grab, not to the field
    expect(field.lines.filter((l) => l.startsWith('key l ctrl'))).toEqual([]);
  });
});
