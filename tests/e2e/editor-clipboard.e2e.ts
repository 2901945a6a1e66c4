// The graph editor's copy and paste in the real web view: the system clipboard must be readable and
// writable by the page for mod+C / mod+V to work.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, ROOT, untilOk, type LarkspurApp } from './lib/app';

const blk = (id: string, x: number) => ({ id, type: 'shell', title: id.toUpperCase(), value: 'echo ' + id, position: { x, y: 120 } });
const CLIPBOARD = path.join(ROOT, 'build/bin/clipboard');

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
    const count = (css: string) => app.session.execute<number>('return document.querySelectorAll(arguments[0]).length;', [css]);
    await untilOk('the two stored blocks on the canvas', () => count('.react-flow__node'), (n) => n === 2, 15_000);
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
    // a click on the empty pane puts the keyboard focus in the page
    await app.session.execute('document.querySelector(".react-flow__pane").dispatchEvent(new MouseEvent("click", { bubbles: true }))');
    // Each chord waits for what it does: both selected, the copy on the X clipboard, four blocks drawn.
    const key = (chord: string) => execFileSync('xdotool', ['key', '--window', win, chord]);
    key('ctrl+a');
    await untilOk('both blocks selected', () => count('.react-flow__node.selected'), (n) => n === 2, 10_000);
    key('ctrl+c');
    await untilOk(
      'the copy on the clipboard',
      () => execFileSync(CLIPBOARD, ['get'], { encoding: 'utf8' }),
      (t) => /"larkspurClipboard":\s*1,/.test(t) && (JSON.parse(t) as { nodes: unknown[] }).nodes.length === 2,
      10_000,
    );
    key('ctrl+v');
    await untilOk('the pasted blocks on the canvas', () => count('.react-flow__node'), (n) => n === 4, 10_000);
    const file = path.join(app.dataDir, 'workflows.json');
    type Stored = { id: string; title: string; value: string; position: { x: number; y: number } };
    const blocks = await untilOk(
      'four blocks in workflows.json',
      () => JSON.parse(fs.readFileSync(file, 'utf8'))[0].blocks as Stored[],
      (b) => b.length === 4,
      10_000,
    );
    await app.screenshot(path.join(process.cwd(), 'build/screenshots/editor-webview-paste.png'));
    expect(blocks.map((b) => [b.title, b.value, b.position])).toEqual([
      ['A', 'echo a', { x: 80, y: 120 }],
      ['B', 'echo b', { x: 300, y: 120 }],
      ['A', 'echo a', { x: 120, y: 160 }],
      ['B', 'echo b', { x: 340, y: 160 }],
    ]);
  });
});
