// System actions on the real binary: shell commands through the real sh, the main window's focus, and the
// icon worker running beside the other commands.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchApp, makeHome, type LarkspurApp } from './lib/app';

function focusedWindow(): number {
  const out = execFileSync('xdotool', ['getwindowfocus'], { encoding: 'utf8' }).trim();
  return Number(out);
}

function rootWindow(): string {
  const out = execFileSync('xwininfo', ['-root'], { encoding: 'utf8' });
  return /Window id: (0x[0-9a-f]+)/.exec(out)?.[1] ?? '';
}

// The window ids of the application's top-level window and everything inside it.
function windowTree(id: string): Set<number> {
  const out = execFileSync('xwininfo', ['-tree', '-id', id], { encoding: 'utf8' });
  const ids = new Set<number>([Number(id)]);
  for (const m of out.matchAll(/^\s+(0x[0-9a-f]+)/gm)) ids.add(Number(m[1]));
  return ids;
}

describe('system actions', () => {
  let app: LarkspurApp;
  let home: string;
  beforeAll(async () => {
    home = makeHome();
    fs.mkdirSync(path.join(home, 'Apps/Slow.app'), { recursive: true });
    fs.writeFileSync(path.join(home, 'thumb.png'), Buffer.from('89504e470d0a1a0a0000', 'hex'));
    app = await launchApp({
      home,
      fakes: ['osascript', 'open', 'qlmanage'],
      env: {
        FAKE_QLMANAGE_SLEEP_MS: '2000',
        FAKE_QLMANAGE_THUMBNAIL_FROM: path.join(home, 'thumb.png'),
      },
    });
  });
  afterAll(async () => {
    await app?.stop();
    if (home) fs.rmSync(home, { recursive: true, force: true });
  });

  it('runs execute_shell_command through sh: output as printed, stderr as the error of a failure', async () => {
    expect(await app.invoke('execute_shell_command', { command: "printf '  two words \\n'; echo \"$0\" >&2" })).toBe(
      '  two words \n',
    );
    expect(await app.invokeResult('execute_shell_command', { command: "printf 'no such thing' >&2; exit 3" })).toEqual(
      { ok: false, error: 'no such thing' },
    );
    expect(await app.invokeResult('execute_shell_command', { command: 'exit 1' })).toEqual({ ok: false, error: '' });
  });

  it('focus_main_window pins and focuses the real window; unpinning leaves the focus alone', async () => {
    const tree = windowTree(app.windowGeometry().id);
    execFileSync('xdotool', ['windowfocus', rootWindow()]);
    expect(tree.has(focusedWindow())).toBe(false);

    expect(await app.invoke('focus_main_window', { pinTop: false })).toBeNull();
    expect(tree.has(focusedWindow())).toBe(false);

    expect(await app.invoke('focus_main_window', { pinTop: true })).toBeNull();
    expect(tree.has(focusedWindow())).toBe(true);
  });

  it('get_app_icon works on the pool: a slow thumbnail does not hold a command sent after it', async () => {
    const order = await app.session.executeAsync<string[]>(
      `const done = arguments[arguments.length - 1];
       const core = window.__LARKSPUR__.core;
       const seen = [];
       const icon = core.invoke('get_app_icon', { path: arguments[0] }).then((v) => seen.push('icon:' + v));
       const shell = core.invoke('execute_shell_command', { command: 'printf quick' }).then((v) => seen.push(v));
       Promise.all([icon, shell]).then(() => done(seen), (e) => done(['failed: ' + e]));`,
      [path.join(home, 'Apps/Slow.app')],
    );
    expect(order).toEqual(['quick', 'icon:data:image/png;base64,iVBORw0KGgoAAA==']);
    const cache = path.join(home, '.cache/com.larkspur.automation/icons');
    expect(fs.statSync(cache).mode & 0o777).toBe(0o700);
    expect(fs.readFileSync(path.join(cache, 'Slow.png'))).toEqual(fs.readFileSync(path.join(home, 'thumb.png')));
    expect(app.fakeCalls()).toContainEqual(['qlmanage', '-t', '-s', '48', '-o', cache, path.join(home, 'Apps/Slow.app')]);
  });
});
