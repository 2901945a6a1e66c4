// The engine through the app's own buttons and native events, in Chromium with the fake bridge, running
// the real block modules (the delay waits on the page's own timers, the shell asks the core).
import type { Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { PAUSE_STEP_MS } from '../../src/lib/workflowRun';
import { closeSharedBrowser, openApp, QUIET_CORE, type CommandTable, type OpenApp } from './lib/harness';
import { logLines, waitForLog } from './lib/records';

const open_: OpenApp[] = [];
afterEach(async () => {
  for (const o of open_.splice(0)) await o.close();
});
afterAll(closeSharedBrowser);

async function open(commands: CommandTable, opts: { native?: boolean; clock?: boolean } = {}): Promise<OpenApp> {
  const o = await openApp({ commands: { ...QUIET_CORE, ...commands }, ...opts });
  open_.push(o);
  return o;
}

/** The log from the start of the first run on (the app writes its own lines before). */
const runLines = async (page: Page) => {
  const lines = await logLines(page);
  const i = lines.findIndex((l) => l[0] === '워크플로우 실행 시작');
  return i < 0 ? [] : lines.slice(i);
};
const headerButton = (page: Page, name: string) => page.getByTestId('header').getByRole('button', { name, exact: true });
const later = (ms: number, value: unknown) => () => new Promise((r) => setTimeout(() => r(value), ms));

const block = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 120 } });
const twoShells = {
  id: 'wf_1',
  name: '두 단계',
  blocks: [block('b_a', 'shell', 'First', 'echo one', 80), block('b_b', 'shell', 'Second', 'echo {{ $json.value }}!', 300)],
  edges: [{ id: 'e_1', source: 'b_a', target: 'b_b', sourceHandle: null, targetHandle: null }],
  schedule: null,
  hotkey: null,
  updatedAt: 1,
};

describe('engine in the app', () => {
  it('runs from the Run button: log lines in order, marks, one save for the reset and two per block', async () => {
    const app = await open({
      load_workflows: [twoShells],
      execute_shell_command: (args: { command: string }) => new Promise((r) => setTimeout(() => r(`ran ${args.command}`), 150)),
    });
    await headerButton(app.page, '실행').click();
    await waitForLog(app.page, '실행 완료');
    expect(await runLines(app.page)).toEqual([
      ['워크플로우 실행 시작', 'system'],
      ['▶ First (shell)', 'info'],
      ['완료: First → {"value":"ran echo one"}', 'success'],
      ['▶ Second (shell)', 'info'],
      ['완료: Second → {"value":"ran echo ran echo one!"}', 'success'],
      ['실행 완료', 'system'],
    ]);
    // The second block's template was evaluated in the page under the app's policy.
    expect(app.bridge.callsOf('execute_shell_command').map((c) => c.args.command)).toEqual(['echo one', 'echo ran echo one!']);
    // the reset and two marks a block, those made while a save is under way going out with the next
    const saves = app.bridge.callsOf('save_workflows');
    expect(saves.length).toBeGreaterThan(0);
    expect(saves.length).toBeLessThanOrEqual(1 + 2 * 2);
    const last = (saves.at(-1)!.args.workflows as (typeof twoShells)[]).find((w) => w.id === 'wf_1')!;
    expect(last.blocks.map((b) => [b.id, (b as Record<string, unknown>).hasRun, (b as Record<string, unknown>).lastOutput])).toEqual([
      ['b_a', true, '{"value":"ran echo one"}'],
      ['b_b', true, '{"value":"ran echo ran echo one!"}'],
    ]);
    await expect(headerButton(app.page, '실행').isVisible()).resolves.toBe(true);
    expect(app.pageErrors).toEqual([]);
  });

  it('Stop: the waiting block finishes unseen, nothing after it runs, no "실행 완료"', async () => {
    const wf = { ...twoShells, blocks: [block('b_a', 'delay', 'Wait', '1', 80), twoShells.blocks[1]] };
    const app = await open({ load_workflows: [wf], execute_shell_command: 'x' }, { clock: true });
    await headerButton(app.page, '실행').click();
    await waitForLog(app.page, '▶ Wait (delay)');
    await headerButton(app.page, '중단').click();
    await waitForLog(app.page, '실행 중단');
    // The real delay's second and the pauses after it pass at once; a run that went on would log its
    // "완료" line as the wait ends.
    await app.page.clock.runFor(1000 + 4 * PAUSE_STEP_MS);
    await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    expect(await runLines(app.page)).toEqual([
      ['워크플로우 실행 시작', 'system'],
      ['▶ Wait (delay)', 'info'],
      ['실행 중단', 'error'],
    ]);
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(0);
    await expect(headerButton(app.page, '실행').isVisible()).resolves.toBe(true);
  });

  it('a hotkey and a schedule in the same tick start one run of that workflow, which becomes active', async () => {
    const other = { ...twoShells, id: 'wf_0', name: '다른 것', blocks: [] as (typeof twoShells)['blocks'], edges: [] };
    const app = await open({ load_workflows: [other, twoShells], execute_shell_command: later(50, 'ok') });
    await app.page.waitForFunction(() => true);
    await expect.poll(() => app.bridge.listenerCount(app.page, 'schedule-fired')).toBe(1);
    await app.page.evaluate(() => {
      const fake = (window as unknown as { __larkspurFake: { emit(n: string, p: unknown): void } }).__larkspurFake;
      fake.emit('hotkey-fired', { workflowId: 'wf_1', name: '두 단계' });
      fake.emit('schedule-fired', { workflowId: 'wf_1', name: '두 단계' });
    });
    await waitForLog(app.page, '실행 완료');
    const lines = (await logLines(app.page)).map((l) => l[0]);
    expect(lines.filter((l) => l === '워크플로우 실행 시작')).toHaveLength(1);
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(2);
    await expect(app.page.getByTestId('workflow-name').inputValue()).resolves.toBe('두 단계');
  });

  it('Accessibility not granted: the settings open and nothing runs', async () => {
    const app = await open({
      load_workflows: [twoShells],
      get_permissions_status: { accessibility: false, screen_recording: true, automation: true },
      execute_shell_command: 'x',
    });
    // The first answer opens the settings; closed, they open again for the refused run.
    const modal = app.page.getByTestId('settings-modal');
    await modal.waitFor({ state: 'visible' });
    await app.page.getByTestId('settings-backdrop').click({ position: { x: 5, y: 5 } });
    await modal.waitFor({ state: 'detached' });
    await headerButton(app.page, '실행').click();
    await waitForLog(app.page, '손쉬운 사용 권한이 필요합니다');
    await app.page.getByTestId('settings-modal').waitFor({ state: 'visible' });
    expect((await logLines(app.page)).map((l) => l[0])).not.toContain('워크플로우 실행 시작');
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(0);
  });

  it('a failed load leaves the list empty; a failed save keeps the new-workflow dialog open', async () => {
    const app = await open({ load_workflows: { $error: 'invalid type: map, expected a sequence at line 1 column 0' }, save_workflows: { $error: 'disk full' } });
    await expect(headerButton(app.page, '실행').isDisabled()).resolves.toBe(true);
    await app.page.getByRole('button', { name: /새 워크플로우|Create/ }).first().click();
    const modal = app.page.getByTestId('new-workflow-modal');
    await modal.waitFor({ state: 'visible' });
    await modal.getByRole('button').nth(1).click();
    await app.bridge.waitForCall('save_workflows');
    // The refusal has reached the dialog once the bridge reported it.
    await expect.poll(() => app.console.some((l) => l.startsWith('error: [invoke] save_workflows failed:'))).toBe(true);
    await expect(modal.isVisible()).resolves.toBe(true);
    expect((await logLines(app.page)).map((l) => l[0]).filter((l) => l.startsWith('워크플로우 생성'))).toEqual([]);
  });

  it('in a plain browser a run is refused with the browser line', async () => {
    const app = await open({}, { native: false });
    await app.page.evaluate((wf) => localStorage.setItem('brackwater-workflows', JSON.stringify([wf])), twoShells);
    await app.page.reload();
    await headerButton(app.page, '실행').click();
    await waitForLog(app.page, '브라우저에서는 워크플로우를 실행할 수 없습니다. 데스크톱 앱에서 실행하세요: make run');
  });
});
