// Texts that come from outside the page, in the real web view and through the real store: a graph payload
// another program put on the X clipboard (the page never copied anything itself), and a name with a lone
// UTF-16 surrogate, which the store would refuse.
import { execFileSync, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, setField, until, type LarkspurApp } from './lib/app';
import { offerClipboardText } from './lib/clipboard';

const workflow = {
  id: 'wf_out',
  name: 'Outside',
  blocks: [{ id: 'a', type: 'shell', title: 'First', value: 'echo first', position: { x: 80, y: 160 } }],
  edges: [],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
};

describe('texts from outside the page', () => {
  let app: LarkspurApp;
  let win = '';
  const owners: ChildProcess[] = [];
  const stored = (): { name: string; blocks: { title: string; value: string; position: { x: number; y: number } }[] } =>
    JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8'))[0];
  const xdotool = (...args: string[]) => execFileSync('xdotool', args);

  beforeAll(async () => {
    app = await launchApp({ files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([workflow]) } });
    await until('the block on the canvas', async () =>
      (await app.session.execute<boolean>('return document.querySelectorAll(".react-flow__node").length === 1')) ? true : undefined,
    );
    win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    xdotool('windowfocus', '--sync', win);
  });
  afterAll(async () => {
    for (const o of owners) if (o.pid && o.exitCode === null) o.kill('SIGKILL');
    await app?.stop();
  });

  it('a payload another program put on the clipboard pastes on the canvas', async () => {
    const payload = JSON.stringify({
      larkspurClipboard: 1,
      nodes: [{ id: 'x1', type: 'shell', title: 'From outside', value: 'echo outside', position: { x: 200, y: 400 } }],
      edges: [],
    });
    await offerClipboardText(payload, owners);
    // a click on the empty pane puts the keyboard focus in the page, away from any field
    await app.session.execute('document.querySelector(".react-flow__pane").dispatchEvent(new MouseEvent("click", { bubbles: true }))');
    xdotool('key', '--window', win, 'ctrl+v');
    const pasted = await until('the pasted block', () => stored().blocks.find((b) => b.title === 'From outside'));
    expect(pasted).toMatchObject({ value: 'echo outside', position: { x: 240, y: 440 } });
  });

  it('a name with a lone surrogate is saved with U+FFFD, and so is every change after it', async () => {
    // Only a script can hand the field a lone surrogate; what follows it is typed as a hand would.
    await setField(app.session, '[data-testid="workflow-name"]', 'Pasted \uD83D name');
    const name = () => stored().name;
    await until('the name with U+FFFD', () => (name() === 'Pasted \uFFFD name' ? true : undefined), 15_000, name);
    await app.session.execute('document.querySelector(\'[data-testid="workflow-name"]\').focus()');
    xdotool('key', 'End');
    xdotool('type', '--delay', '15', ', renamed');
    await until('the rename', () => (name() === 'Pasted \uFFFD name, renamed' ? true : undefined), 15_000, name);
    const log = await app.session.execute<string>('return document.querySelector("[data-testid=log-entries]").innerText');
    expect(log).not.toContain('저장 실패');
  });
});
