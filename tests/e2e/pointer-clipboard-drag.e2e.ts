// Pointer, clipboard and drag and drop of the real interface, through the X server the way a user's hand
// gets there: XTest clicks and drags at screen points, the system clipboard read and filled by another X
// client. The rendering set-up of the web view (see platform/linux_shell/web_view_setup.cpp) must keep all of it.
import { execFileSync, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, logLines, ROOT, until, type LarkspurApp } from './lib/app';
import { CLIPBOARD, offerClipboardText } from './lib/clipboard';

const blk = (id: string, title: string, value: string, x: number) => ({ id, type: 'shell', title, value, position: { x, y: 160 } });
const workflow = {
  id: 'wf_hand',
  name: 'By hand',
  blocks: [blk('a', 'First', 'echo first', 80), blk('b', 'Second', 'echo second', 420)],
  edges: [{ id: 'e1', source: 'a', target: 'b', sourceHandle: null, targetHandle: null }],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
};

interface Point {
  x: number;
  y: number;
}
interface StoredBlock {
  id: string;
  title: string;
  value: string;
  position: Point;
}

describe('click, clipboard and drag through the X server', () => {
  let app: LarkspurApp;
  let win = '';
  let origin: Point = { x: 0, y: 0 };
  const owners: ChildProcess[] = [];

  const stored = (): StoredBlock[] => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8'))[0].blocks;
  /** The screen point at the centre of the first element matching the selector (plus an offset). */
  async function at(selector: string, dx = 0, dy = 0): Promise<Point> {
    const r = await app.session.execute<{ x: number; y: number; width: number; height: number } | null>(
      `const e = document.querySelector(arguments[0]); if (!e) return null;
       const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`,
      [selector],
    );
    if (!r) throw new Error(`no ${selector} on the page`);
    return { x: Math.round(origin.x + r.x + r.width / 2 + dx), y: Math.round(origin.y + r.y + r.height / 2 + dy) };
  }
  const xdotool = (...args: string[]) => execFileSync('xdotool', args);
  const click = (p: Point, repeat = 1) => xdotool('mousemove', '--sync', String(p.x), String(p.y), 'click', '--repeat', String(repeat), '--delay', '80', '1');
  /** Presses at `from`, moves to `to` in small steps as a hand would, and lets go there. */
  function drag(from: Point, to: Point, steps = 12) {
    // the first small move starts the drag, as a hand's does
    const args = ['mousemove', '--sync', String(from.x), String(from.y), 'mousedown', '1', 'sleep', '0.1'];
    args.push('mousemove', String(from.x + 2), String(from.y + 2), 'sleep', '0.05');
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
      args.push('mousemove', String(x), String(y), 'sleep', '0.03');
    }
    args.push('sleep', '0.15', 'mouseup', '1');
    xdotool(...args);
  }
  const key = (chord: string) => xdotool('key', '--window', win, chord);
  const zoom = () =>
    app.session.execute<number>(
      `const m = /scale\\(([^)]+)\\)/.exec(document.querySelector('.react-flow__viewport').style.transform); return m ? Number(m[1]) : 1;`,
    );

  beforeAll(async () => {
    app = await launchApp({ files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([workflow]) } });
    await until('the two blocks on the canvas', async () =>
      (await app.session.execute<boolean>(
        `const ns = [...document.querySelectorAll('.react-flow__node')];
         return ns.length === 2 && ns.every((n) => n.style.visibility !== 'hidden');`,
      ))
        ? true
        : undefined,
    );
    win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    xdotool('windowfocus', '--sync', win);
    const info = execFileSync('xwininfo', ['-id', win], { encoding: 'utf8' });
    const num = (label: string) => Number(new RegExp(label + ':\\s+(-?\\d+)').exec(info)?.[1] ?? 0);
    origin = { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y') };
  });
  afterAll(async () => {
    for (const o of owners) if (o.pid && o.exitCode === null) o.kill('SIGKILL');
    await app?.stop();
  });

  it('a click on the settings button opens the dialog', async () => {
    click(await at('[data-testid="settings-button"]'));
    await until('the settings dialog', async () => ((await app.session.execute<boolean>('return !!document.querySelector(\'[aria-modal="true"]\')')) ? true : undefined));
    click(await at('[aria-modal="true"] button[aria-label="close"]'));
    await until('the dialog to close', async () => ((await app.session.execute<boolean>('return !document.querySelector(\'[aria-modal="true"]\')')) ? true : undefined));
  });

  it('a block dragged by the pointer moves by the distance on screen, and the move is stored', async () => {
    const z = await zoom();
    const from = await at('.react-flow__node[data-id="a"]', -20, 0);
    drag(from, { x: from.x + 90, y: from.y + 150 });
    const moved = await until('the stored move', () => {
      const a = stored().find((b) => b.id === 'a');
      return a && a.position.y !== 160 ? a : undefined;
    });
    // within the few pixels a drag spends before it starts
    expect(Math.abs(moved.position.x - (80 + 90 / z)) * z).toBeLessThan(12);
    expect(Math.abs(moved.position.y - (160 + 150 / z)) * z).toBeLessThan(12);
  });

  it('a copied block reaches the system clipboard, and a payload put there by another client is pasted', async () => {
    click(await at('.react-flow__node[data-id="b"]', -20, 0));
    key('ctrl+c');
    const copied = await until('the block in the clipboard', () => {
      const text = execFileSync(CLIPBOARD, ['get'], { encoding: 'utf8' });
      return text.includes('"title": "Second"') ? text : undefined;
    });
    expect(JSON.parse(copied).nodes.map((n: StoredBlock) => n.value)).toEqual(['echo second']);

    const payload = JSON.stringify({
      larkspurClipboard: 1,
      nodes: [{ id: 'x1', type: 'shell', title: 'From outside', value: 'echo outside', position: { x: 200, y: 400 } }],
      edges: [],
    });
    await offerClipboardText(payload, owners);
    click(await at('.react-flow__pane', 0, 250));
    key('ctrl+v');
    const pasted = await until('the pasted block', () => stored().find((b) => b.title === 'From outside'));
    expect(pasted.value).toBe('echo outside');
    expect(pasted.position).toEqual({ x: 240, y: 440 });
  });

  it('a step-data chip dragged onto the command field drops its expression there', async () => {
    click(await at('.react-flow__node[data-id="b"]', -20, 0), 2);
    // the chips and the block's own editor, which loads on first open
    const ready = 'return !!document.querySelector(".node-detail button.expr-chip") && !!document.querySelector(\'.node-detail [data-expr-field="shell-b"]\')';
    await until('the block dialog', async () => ((await app.session.execute<boolean>(ready)) ? true : undefined));
    const expr = await app.session.execute<string>('return document.querySelector(".node-detail button.expr-chip").dataset.expr');
    drag(await at('.node-detail button.expr-chip'), await at('.node-detail [data-expr-field="shell-b"]'), 16);
    const b = await until('the dropped expression', () => {
      const found = stored().find((x) => x.id === 'b');
      return found && found.value.includes(expr) ? found : undefined;
    });
    expect(b.value.replace(expr, '')).toBe('echo second');
    app.windowScreenshot(path.join(ROOT, 'build/screenshots/pointer-clipboard-drag.png'));
  });

  it('a command typed fast, then 테스트 at once: the test runs every typed character', async () => {
    const open = (id: string) => `return !!document.querySelector('.node-detail [data-expr-field="shell-${id}"]')`;
    if (await app.session.execute<boolean>(open('b'))) {
      click(await at('.node-detail [title="닫기"]'));
      await until('the dialog to close', async () => ((await app.session.execute<boolean>('return !document.querySelector(".node-detail")')) ? true : undefined));
    }
    click(await at('.react-flow__node[data-id="a"]', -20, 0), 2);
    await until('the block dialog', async () => ((await app.session.execute<boolean>(open('a'))) ? true : undefined));
    const field = await at('.node-detail [data-expr-field="shell-a"]');
    const test = await at('.node-detail header button:not([title])');
    click(field);
    key('ctrl+a');
    // 15 ms a key, then the button at once, all through the X server as a hand would
    xdotool('type', '--delay', '15', 'echo abcdefghijklmnop');
    xdotool('mousemove', '--sync', String(test.x), String(test.y), 'click', '1');
    const lines = await until('the test to end', async () => {
      const all = await logLines(app);
      const end = all.findIndex((l) => l[0].startsWith('테스트 성공') || l[0].startsWith('테스트 실패'));
      return end >= 0 ? all : undefined;
    });
    expect(lines.filter((l) => l[0].startsWith('테스트'))).toEqual([
      ['테스트: First (shell)', 'system'],
      ['테스트 성공 → {"value":"abcdefghijklmnop\\n"}', 'success'],
    ]);
    await until('the typed command in the store', () => (stored().find((x) => x.id === 'a')?.value === 'echo abcdefghijklmnop' ? true : undefined));
  });
});
