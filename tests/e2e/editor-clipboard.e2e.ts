// The graph editor's copy and paste in the real web view: the system clipboard must be readable and
// writable by the page for mod+C / mod+V to work.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, type LarkspurApp } from './lib/app';

const blk = (id: string, x: number) => ({ id, type: 'shell', title: id.toUpperCase(), value: 'echo ' + id, position: { x, y: 120 } });
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('editor clipboard in the web view', () => {
  let app: LarkspurApp;
  beforeAll(async () => {
    app = await launchApp({
      files: {
        [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([
          {
            id: 'wf_1',
            name: 'Copy me',
            blocks: [blk('a', 80), blk('b', 300)],
            edges: [{ id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null }],
            schedule: null,
            hotkey: null,
            updatedAt: 1,
          },
        ]),
      },
    });
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('copies the selected blocks and pastes them back offset by 40, 40', async () => {
    const end = Date.now() + 15_000;
    while (Date.now() < end && !(await app.session.execute<boolean>('return document.querySelectorAll(".react-flow__node").length === 2'))) await sleep(100);
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    // a click on the empty pane puts the keyboard focus in the page
    await app.session.execute('document.querySelector(".react-flow__pane").dispatchEvent(new MouseEvent("click", { bubbles: true }))');
    for (const chord of ['ctrl+a', 'ctrl+c', 'ctrl+v']) {
      execFileSync('xdotool', ['key', '--window', win, chord]);
      await sleep(300);
    }
    const file = path.join(app.dataDir, 'workflows.json');
    let blocks: { id: string; title: string; value: string; position: { x: number; y: number } }[] = [];
    const until = Date.now() + 10_000;
    while (Date.now() < until) {
      blocks = JSON.parse(fs.readFileSync(file, 'utf8'))[0].blocks;
      if (blocks.length === 4) break;
      await sleep(100);
    }
    await app.screenshot(path.join(process.cwd(), 'build/screenshots/editor-webview-paste.png'));
    expect(blocks.map((b) => [b.title, b.value, b.position])).toEqual([
      ['A', 'echo a', { x: 80, y: 120 }],
      ['B', 'echo b', { x: 300, y: 120 }],
      ['A', 'echo a', { x: 120, y: 160 }],
      ['B', 'echo b', { x: 340, y: 160 }],
    ]);
  });
});
