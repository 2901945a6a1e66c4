// The Linux build's own osascript on the real binary (no fake on PATH): under the openbox window manager,
// a workflow whose hotkey is scoped to an application fires only while that application's window is the
// active one, and its notification block's text reaches the notification service on the session bus.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, ROOT, sleep, untilOk, type LarkspurApp } from './lib/app';
import { hasWindowManager } from './lib/desktop';


const MESSAGE = '메모 앱에서 실행됨 "ok" \\ 끝';

const WORKFLOW = {
  id: 'wf_scoped_note',
  name: '메모 알림',
  blocks: [{ id: 'b_note', type: 'notification', title: '알림', value: MESSAGE, position: { x: 80, y: 120 } }],
  edges: [],
  schedule: null,
  hotkey: { enabled: true, modifiers: ['ctrl', 'shift'], key: 'y', code: 'KeyY', scope: 'app', appName: 'Fixture Notes' },
  updatedAt: 1_700_000_000_000,
};

const ENTRY = '[Desktop Entry]\nType=Application\nName=Fixture Notes\nExec=true\nStartupWMClass=FixtureNotes\n';

/** A program of the test, its output kept. */
class Proc {
  readonly out: string[] = [];
  readonly child: ChildProcess;
  constructor(cmd: string, args: string[]) {
    this.child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'ignore'] });
    this.child.stdout!.on('data', (d) => this.out.push(String(d)));
  }
  text(): string {
    return this.out.join('');
  }
  async waitFor(pred: (text: string) => boolean, what: string, timeoutMs = 10_000): Promise<void> {
    const end = Date.now() + timeoutMs;
    while (!pred(this.text())) {
      if (Date.now() > end) throw new Error(`never saw ${what}; got ${JSON.stringify(this.text())}`);
      await sleep(25);
    }
  }
  stop(): void {
    if (this.child.pid && this.child.exitCode === null) this.child.kill('SIGKILL');
  }
}

function notificationServiceUp(): boolean {
  try {
    const out = execFileSync(
      'dbus-send',
      ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.Notifications'],
      { encoding: 'utf8' },
    );
    return /boolean true/.test(out);
  } catch {
    return false;
  }
}

/** The texts of each Notify call that dbus-monitor printed: app name, summary, body. */
function notifyCalls(monitor: string): string[][] {
  return monitor
    .split(/^method call /m)
    .filter((m) => /member=Notify$/m.test(m))
    .map((m) => [...m.matchAll(/^ {3}string "(.*)"$/gm)].map((s) => s[1]));
}

describe('the stand-in osascript in the whole app', () => {
  let app: LarkspurApp;
  let wm: Proc | undefined;
  let daemon: Proc | undefined;
  let monitor: Proc;
  const windows: Proc[] = [];

  const clientWindow = async (klass: string, x: number): Promise<string> => {
    const w = new Proc(path.join(ROOT, 'build/bin/text_field'), [String(x), '40', '260', '60', klass]);
    windows.push(w);
    await w.waitFor((t) => /^ready 0x[0-9a-f]+$/m.test(t), `${klass} ready`);
    return /^ready (0x[0-9a-f]+)$/m.exec(w.text())![1];
  };

  beforeAll(async () => {
    if (!hasWindowManager()) {
      wm = new Proc('openbox', ['--sm-disable']);
      await untilOk('openbox starting', hasWindowManager, Boolean, 10_000);
    }
    if (!notificationServiceUp()) {
      daemon = new Proc('dunst', []);
      await untilOk('dunst taking org.freedesktop.Notifications', notificationServiceUp, Boolean, 10_000);
    }
    monitor = new Proc('dbus-monitor', ['--session', "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"]);
    await monitor.waitFor((t) => t.includes('member=NameLost'), 'dbus-monitor becoming a monitor');
    app = await launchApp({
      fakes: ['xdg-open', 'open', 'qlmanage'],
      files: {
        [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([WORKFLOW]),
        '.local/share/applications/fixture-notes.desktop': ENTRY,
      },
    });
    await app.listen('hotkey-fired');
  });

  afterAll(async () => {
    await app?.stop();
    for (const w of windows) w.stop();
    monitor?.stop();
    daemon?.stop();
    wm?.stop();
  });

  it('fires the app-scoped hotkey only while its application is frontmost, and notifies through the bus', async () => {
    const notes = await clientWindow('FixtureNotes', 1000);
    const other = await clientWindow('OtherPad', 1300);
    // The log pane shows the run; wait until the page has drawn it.
    await untilOk('the log pane', () => app.session.execute<number>(`return document.querySelectorAll('[data-testid="log-entries"]').length;`), (n) => n > 0, 10_000);

    // Another application in front: the chord is taken, nothing fires.
    execFileSync('xdotool', ['windowactivate', '--sync', other]);
    execFileSync('xdotool', ['key', 'ctrl+shift+y']);
    await expect(app.waitForEvent('hotkey-fired', 1_500)).rejects.toThrow(/no hotkey-fired event within/);

    // Its own application in front: it fires and runs.
    execFileSync('xdotool', ['windowactivate', '--sync', notes]);
    execFileSync('xdotool', ['key', 'ctrl+shift+y']);
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: WORKFLOW.id, name: WORKFLOW.name });
    expect(app.driverLog.join('')).toContain(`[Hotkey] Firing workflow '${WORKFLOW.name}' (${WORKFLOW.id}) scope=app`);

    await monitor.waitFor((t) => notifyCalls(t).length > 0, 'a Notify call on the bus');
    const [call] = notifyCalls(monitor.text());
    expect(call).toEqual(['Larkspur Automation', '', 'Brackwater', MESSAGE]);
    // No fake answered: the osascript that ran is the build's own.
    expect(app.fakeCalls().filter((c) => c[0] === 'osascript')).toEqual([]);
  });
});
