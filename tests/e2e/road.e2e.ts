// The main road through the real binary: a workflow edited and saved in the window runs from its global
// hotkey (chord posted through XTest) and from its schedule, with the shell block really running sh and
// the IF routing the run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, logLines, setField, until, untilOk, type LarkspurApp } from './lib/app';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const blk = (id: string, type: string, title: string, value: string, x: number, y: number) => ({ id, type, title, value, position: { x, y } });
const edge = (id: string, source: string, target: string, sourceHandle: string | null = null) => ({ id, source, target, sourceHandle, targetHandle: null });

const road = {
  id: 'wf_road',
  name: '도로 점검',
  blocks: [
    blk('s', 'shell', 'Shell', 'echo not yet', 80, 200),
    blk('i', 'if', 'IF', 'expression:$json.n === 42', 320, 200),
    blk('t', 'shell', 'Yes', `printf 'yes-%s' {{ $json.n }} > "$HOME/branch.txt"; printf yes`, 580, 80),
    blk('f', 'shell', 'No', `printf no > "$HOME/branch.txt"; printf no`, 580, 320),
  ],
  edges: [edge('e1', 's', 'i'), edge('e2', 'i', 't', 'true'), edge('e3', 'i', 'f', 'false')],
  schedule: null,
  hotkey: { enabled: true, modifiers: ['ctrl', 'shift'], key: 'y', code: 'KeyY', scope: 'global', appName: null },
  updatedAt: 1_700_000_000_000,
};
const everyMinute = {
  id: 'wf_min',
  name: '매분',
  blocks: [blk('m', 'shell', 'Stamp', `date +%Y-%m-%d-%H-%M > "$HOME/sched.txt"; printf stamped`, 80, 120)],
  edges: [],
  schedule: { enabled: false, cron: '* * * * *' },
  hotkey: null,
  updatedAt: 1_700_000_000_000,
};

type Line = [string, string];
interface Stored {
  id: string;
  blocks: { id: string; type: string; value: string }[];
  edges: { source: string; target: string; sourceHandle: string | null }[];
  schedule: { enabled: boolean; cron: string } | null;
  hotkey: unknown;
}

describe('the road of one hotkey and one schedule', () => {
  let app: LarkspurApp;
  const stored = () => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')) as Stored[];
  /** The lines from `first` on, once `last` has been written after it. */
  async function linesBetween(first: string, last: string, timeoutMs: number): Promise<Line[]> {
    const end = Date.now() + timeoutMs;
    let lines: Line[] = [];
    while (Date.now() < end) {
      lines = await logLines(app);
      const i = lines.findIndex((l) => l[0] === first);
      const j = i < 0 ? -1 : lines.findIndex((l, k) => k > i && l[0] === last);
      if (j >= 0) return lines.slice(i, j + 1);
      await sleep(200);
    }
    throw new Error(`no "${first}" … "${last}" in the log within ${timeoutMs} ms; log: ${JSON.stringify(lines)}`);
  }

  async function waitForPage(what: string, script: string, timeoutMs = 10_000): Promise<void> {
    const end = Date.now() + timeoutMs;
    while (!(await app.session.execute<boolean>(script))) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }
  beforeAll(async () => {
    app = await launchApp({ files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([road, everyMinute]) } });
    await until('the four blocks of the road on the canvas', async () =>
      (await app.session.execute<boolean>('return document.querySelectorAll(".react-flow__node").length === 4')) ? true : undefined,
    );
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('a shell block edited in the window runs from the chord, sh really runs, and the IF takes its true branch', async () => {
    // Edit the first block in its dialog: the window saves the whole list, which re-registers the hotkey.
    const command = `printf '{"n":%d}' $((6*7))`;
    await app.session.execute(`document.querySelector('.react-flow__node[data-id="s"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`);
    await waitForPage('the block dialog', `return !!document.querySelector('[data-expr-field="shell-s"]')`);
    await setField(app.session, '[data-expr-field="shell-s"]', command);
    await untilOk('the edit in workflows.json', () => stored()[0].blocks[0].value, (v) => v === command, 10_000);
    await app.session.execute(`document.querySelector('.node-detail [title="닫기"], .node-detail [title="Close"]')?.click()`);
    await waitForPage('the dialog to close', 'return !document.querySelector(".node-detail")');
    fs.mkdirSync(path.join(process.cwd(), 'build/screenshots'), { recursive: true });
    app.windowScreenshot(path.join(process.cwd(), 'build/screenshots/road-canvas.png'));

    const file = stored();
    expect(file.map((w) => w.id)).toEqual(['wf_road', 'wf_min']);
    expect(file[0].hotkey).toEqual(road.hotkey);
    expect(file[0].edges.map((e) => [e.source, e.target, e.sourceHandle])).toEqual([
      ['s', 'i', null],
      ['i', 't', 'true'],
      ['i', 'f', 'false'],
    ]);
    expect(file[0].blocks.map((b) => [b.id, b.type, b.value])).toEqual([
      ['s', 'shell', command],
      ['i', 'if', 'expression:$json.n === 42'],
      ['t', 'shell', road.blocks[2].value],
      ['f', 'shell', road.blocks[3].value],
    ]);

    // The save kept the chord's registration, so one press runs the workflow.
    execFileSync('xdotool', ['key', 'ctrl+shift+y']);
    expect(await linesBetween('단축키 실행: 도로 점검', '실행 완료', 20_000)).toEqual([
      ['단축키 실행: 도로 점검', 'system'],
      ['워크플로우 실행 시작', 'system'],
      ['▶ Shell (shell)', 'info'],
      ['완료: Shell → {"n":42}', 'success'],
      ['▶ IF (if)', 'info'],
      ['조건 참 → true 분기 ($json.n === 42)', 'info'],
      ['완료: IF → {"pass":true,"branch":"true","expression":"$json.n === 42","n":42}', 'success'],
      ['▶ Yes (shell)', 'info'],
      ['완료: Yes → {"value":"yes"}', 'success'],
      ['실행 완료', 'system'],
    ]);
    expect(fs.readFileSync(path.join(app.home, 'branch.txt'), 'utf8')).toBe('yes-42');
    app.windowScreenshot(path.join(process.cwd(), 'build/screenshots/road-after-hotkey.png'));
    expect(app.driverLog.join('')).toContain("[Hotkey] Firing workflow '도로 점검' (wf_road) scope=global");
  });

  it('a schedule switched on in the window fires through schedule-fired and runs within its minute', { timeout: 120_000 }, async () => {
    await app.session.execute(
      `const row = [...document.querySelectorAll('[data-testid="workflow-row"]')].find((r) => r.textContent.includes('매분'));
       row.querySelector('[role="switch"]').click();`,
    );
    await until('the schedule in workflows.json', () => (stored()[1].schedule?.enabled ? true : undefined), 10_000);
    expect(stored()[1].schedule).toEqual({ enabled: true, cron: '* * * * *' });

    // The scheduler wakes every 15 s and fires once in each matching minute.
    const lines = await linesBetween('스케줄 실행: 매분', '실행 완료', 80_000);
    expect(lines).toEqual([
      ['스케줄 실행: 매분', 'system'],
      ['워크플로우 실행 시작', 'system'],
      ['▶ Stamp (shell)', 'info'],
      ['완료: Stamp → {"value":"stamped"}', 'success'],
      ['실행 완료', 'system'],
    ]);
    const fired = /\[Scheduler\] Firing workflow '매분' \(wf_min\) at (\S+)/.exec(app.driverLog.join(''));
    expect(fired, 'the scheduler line').not.toBeNull();
    expect(fs.readFileSync(path.join(app.home, 'sched.txt'), 'utf8').trim()).toBe(fired![1]);
  });
});
