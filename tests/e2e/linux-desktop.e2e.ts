// The desktop forms Linux can do, on the real binary with the build's own `open` (no fake of it on PATH):
// installed applications from desktop entries, a Chrome favourite's command reaching Chrome with its
// profile, the privacy panes refused without starting anything, the title text hidden in the frame, and
// a ⌘ (Super) chord recorded in the hotkey panel that then fires. Then named pipes where an entry or an icon
// should be, which hold no worker, and an icon answered while a long command runs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, makeHome, until, type LarkspurApp } from './lib/app';

const ENTRIES: Record<string, string> = {
  'larkspur-fixture-accounts.desktop': 'Name=Fixture Accounts\nExec=true\nCategories=Office;Finance;\n',
  'larkspur-fixture-chrome-helper.desktop': 'Name=Fixture Chrome Helper\nExec=true\n',
  'larkspur-fixture-quiet.desktop': 'Name=Fixture Quiet\nExec=true\nNoDisplay=true\n',
  'larkspur-fixture-gone.desktop': 'Name=Fixture Gone\nExec=true\nHidden=true\n',
};

// A global hotkey already, so that the recorded chord keeps its scope.
const F9 = { enabled: true, modifiers: ['ctrl'], key: 'f9', code: 'F9', scope: 'global', appName: null };
const WORKFLOW = { id: 'wf_super', name: '슈퍼 키', blocks: [], edges: [], schedule: null, hotkey: F9, updatedAt: 1_700_000_000_000 };

describe('the Linux desktop forms', () => {
  let app: LarkspurApp;
  let win = '';
  const stored = () => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')) as { hotkey: unknown }[];

  beforeAll(async () => {
    const files: Record<string, string> = { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([WORKFLOW]) };
    for (const [name, body] of Object.entries(ENTRIES)) files[`.local/share/applications/${name}`] = `[Desktop Entry]\nType=Application\n${body}`;
    app = await launchApp({ fakes: ['xdg-open', 'google-chrome', 'osascript', 'qlmanage', 'screencapture'], files });
    await app.listen('hotkey-fired');
    win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('lists the desktop entries shown to users, with the category of their name or their Categories', async () => {
    const apps = await app.invoke<{ name: string; path: string; category: string }[]>('list_installed_apps');
    const own = apps.filter((a) => a.name.startsWith('Fixture '));
    const entry = (file: string) => path.join(app.home, '.local/share/applications', file);
    expect(own).toEqual([
      { name: 'Fixture Accounts', path: entry('larkspur-fixture-accounts.desktop'), category: '생산성' },
      { name: 'Fixture Chrome Helper', path: entry('larkspur-fixture-chrome-helper.desktop'), category: '브라우저' },
    ]);
    const names = apps.map((a) => a.name.toLowerCase());
    expect(names).toEqual([...names].sort());
  });

  it("a Chrome favourite's command reaches Chrome with its profile and address through the build's open", async () => {
    await app.invoke('execute_shell_command', { command: "open -na 'Google Chrome' --args --profile-directory='Profile 1' 'https://docs.example/?q=it'\\''s'" });
    const chrome = await until('Chrome started', () => app.fakeCalls().find((c) => c[0] === 'google-chrome'));
    expect(chrome).toEqual(['google-chrome', '--profile-directory=Profile 1', "https://docs.example/?q=it's"]);
    expect(await app.invokeResult('execute_shell_command', { command: 'open -R /tmp' })).toEqual({ ok: false, error: 'open: option -R is not supported on Linux\n' });
  });

  it('refuses the privacy-settings panes at once, starting nothing', async () => {
    const before = app.fakeCalls().length;
    expect(await app.invokeResult('open_privacy_settings', { pane: 'accessibility' })).toEqual({
      ok: false,
      error: 'Failed to open system settings: System Settings privacy panes do not exist on Linux',
    });
    expect(app.fakeCalls().slice(before)).toEqual([]);
  });

  it('draws no title text in the frame while the window keeps its title', () => {
    const props = execFileSync('xprop', ['-id', win, '_NET_WM_NAME', 'WM_NAME'], { encoding: 'utf8' });
    expect(props).toBe('_NET_WM_NAME(UTF8_STRING) = " "\nWM_NAME(STRING) = "Larkspur Automation"\n');
  });

  it('records a Super chord in the hotkey panel as ⌘, and the chord then fires', async () => {
    await app.session.execute(`document.querySelector('[data-testid="workflow-row"]').click()`);
    await until('the hotkey panel', async () => ((await app.session.execute<boolean>('return !!document.querySelector(\'[data-testid="hotkey-chord"]\')')) ? true : undefined));
    await app.session.execute(`document.querySelector('[data-testid="hotkey-chord"]').click()`);
    await until('recording', async () =>
      (await app.session.execute<boolean>(`return document.querySelector('[data-testid="hotkey-chord"]').getAttribute('data-recording') === 'true'`)) ? true : undefined,
    );
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    execFileSync('xdotool', ['key', 'super+shift+y']);
    const hotkey = await until('the recorded chord in workflows.json', () => (JSON.stringify(stored()[0].hotkey) !== JSON.stringify(F9) ? stored()[0].hotkey : undefined));
    expect(hotkey).toEqual({ enabled: true, modifiers: ['shift', 'cmd'], key: 'y', code: 'KeyY', scope: 'global', appName: null });
    expect(await app.session.execute<string>(`return document.querySelector('[data-testid="hotkey-chord"]').textContent`)).toBe('⇧⌘Y');

    execFileSync('xdotool', ['key', 'super+shift+y']);
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: WORKFLOW.id, name: WORKFLOW.name });
  });
});

describe('outside files and long commands hold nobody', () => {
  let app: LarkspurApp;
  let home = '';
  const apps = () => path.join(home, '.local/share/applications');

  beforeAll(async () => {
    home = makeHome();
    fs.mkdirSync(apps(), { recursive: true });
    fs.mkdirSync(path.join(home, '.local/share/icons/hicolor'), { recursive: true });
    execFileSync('mkfifo', [
      path.join(home, 'icon.png'),
      path.join(apps(), 'larkspur-fixture-piped.desktop'),
      // A theme file GTK reads itself: it takes only a regular one, so the system's theme still serves.
      path.join(home, '.local/share/icons/hicolor/index.theme'),
    ]);
    fs.writeFileSync(
      path.join(apps(), 'larkspur-fixture-themed.desktop'),
      '[Desktop Entry]\nType=Application\nName=Fixture Themed\nExec=true\nIcon=chromium\n',
    );
    fs.writeFileSync(
      path.join(apps(), 'larkspur-fixture-fifo.desktop'),
      `[Desktop Entry]\nType=Application\nName=Fixture Fifo\nExec=true\nIcon=${path.join(home, 'icon.png')}\n`,
    );
    // No qlmanage: icons come from the entries.
    app = await launchApp({ home, fakes: ['xdg-open', 'osascript', 'screencapture'] });
  });
  afterAll(async () => {
    await app?.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });

  it('answers a named pipe in place of an entry or its icon as a missing file, and goes on answering', async () => {
    const fifo = path.join(apps(), 'larkspur-fixture-fifo.desktop');
    const piped = path.join(apps(), 'larkspur-fixture-piped.desktop');
    // Twice as many as the pool has workers, all at once, then one more after them.
    const answers = await app.session.executeAsync<unknown[]>(
      `const done = arguments[arguments.length - 1];
       const invoke = (path) => window.__LARKSPUR__.core.invoke('get_app_icon', { path }).catch((e) => 'error: ' + e);
       const paths = [];
       for (let i = 0; i < 4; ++i) paths.push(arguments[0], arguments[1]);
       Promise.all(paths.map(invoke)).then((first) => invoke(arguments[0]).then((last) => done([...first, last])));`,
      [fifo, piped],
    );
    expect(answers).toEqual(Array(9).fill(null));
    const themed = await app.invoke<string | null>('get_app_icon', { path: path.join(apps(), 'larkspur-fixture-themed.desktop') });
    expect(themed?.startsWith('data:image/png;base64,')).toBe(true);
    const listed = await app.invoke<{ name: string }[]>('list_installed_apps');
    expect(listed.filter((a) => a.name.startsWith('Fixture ')).map((a) => a.name)).toEqual(['Fixture Fifo', 'Fixture Themed']);
  });

  it('answers an icon while a five-second command runs', async () => {
    const order = await app.session.executeAsync<string[]>(
      `const done = arguments[arguments.length - 1];
       const core = window.__LARKSPUR__.core;
       const order = [];
       const shell = core.invoke('execute_shell_command', { command: 'sleep 5' }).then(() => order.push('shell'));
       const icon = core.invoke('get_app_icon', { path: '/nowhere/Missing.app' }).then((v) => order.push('icon ' + v));
       Promise.all([shell, icon]).then(() => done(order), (e) => done(['failed: ' + e]));`,
    );
    expect(order).toEqual(['icon null', 'shell']);
  });
});
