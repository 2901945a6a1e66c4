// The road of one hotkey on the real binary: a workflow saved through the native store runs when the
// native side emits hotkey-fired for its chord (posted through XTest), with the engine's log lines in the
// window.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchApp, waitForBridge, waitForLog, type LarkspurApp } from './lib/app';

// Two shell blocks: the second reads the first one's output through a template.

const WORKFLOW = {
  id: 'wf_1700000000000_e2e001',
  name: '엔진 왕복',
  blocks: [
    { id: 'b_wait1', type: 'shell', title: '첫 단계', value: `echo '{"n":41}'`, position: { x: 80, y: 120 } },
    { id: 'b_wait2', type: 'shell', title: '둘째 단계', value: 'echo $(( {{ $json.n }} + 1 ))', position: { x: 300, y: 120 } },
  ],
  edges: [{ id: 'e_1', source: 'b_wait1', target: 'b_wait2', sourceHandle: null, targetHandle: null }],
  schedule: { enabled: false, cron: '0 9 * * *' },
  hotkey: { enabled: true, modifiers: ['ctrl', 'shift'], key: 'j', code: 'KeyJ', scope: 'global', appName: null },
  updatedAt: 1700000000000,
};

describe('engine on the real app', () => {
  let app: LarkspurApp;
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('a workflow saved through the native store runs on its hotkey', async () => {
    expect(await app.invoke('save_workflows', { workflows: [WORKFLOW] })).toBeNull();
    const stored = JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8'));
    expect(stored.map((w: { id: string }) => w.id)).toEqual([WORKFLOW.id]);

    // A fresh page loads the list from the store.
    await app.session.navigate('larkspur://localhost/index.html');
    await waitForBridge(app);
    await app.session.execute('return null;');
    const end = Date.now() + 10_000;
    while ((await app.session.execute<number>(`return document.querySelectorAll('[data-testid="log-entries"]').length;`)) === 0) {
      if (Date.now() > end) throw new Error('the log pane never appeared');
      await new Promise((r) => setTimeout(r, 50));
    }
    // Listeners are registered one by one after the first render; wait until hotkey-fired has one.
    while (!(await app.invoke<boolean>('plugin:automation|listening', { event: 'hotkey-fired' }))) {
      if (Date.now() > end) throw new Error('the page never listened for hotkey-fired');
      await new Promise((r) => setTimeout(r, 50));
    }

    // The save registered the chord; the page cannot emit hotkey-fired itself.
    execFileSync('xdotool', ['key', 'ctrl+shift+j']);
    const lines = await waitForLog(app, '실행 완료');
    const run = lines.slice(lines.findIndex((l) => l[0] === '워크플로우 실행 시작'));
    expect(run.map((l) => l[1])).toEqual(['system', 'info', 'success', 'info', 'success', 'system']);
    expect(run[0][0]).toBe('워크플로우 실행 시작');
    expect(run[1][0]).toBe('▶ 첫 단계 (shell)');
    expect(run[2][0]).toMatch(/^완료: 첫 단계 → .*41/);
    expect(run[3][0]).toBe('▶ 둘째 단계 (shell)');
    expect(run[4][0]).toMatch(/^완료: 둘째 단계 → .*42/);
    expect(run[5][0]).toBe('실행 완료');
    expect(await app.session.execute<string>(`return document.querySelector('[data-testid="workflow-name"]')?.value ?? '';`)).toBe(WORKFLOW.name);

    // The marks travelled with the saves and were dropped by the store.
    const after = JSON.parse(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8'));
    expect(after[0].blocks.map((b: Record<string, unknown>) => Object.keys(b))).toEqual([
      ['id', 'type', 'title', 'value', 'position'],
      ['id', 'type', 'title', 'value', 'position'],
    ]);
  });
});
