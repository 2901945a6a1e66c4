// The catalogue's script and flow blocks in the whole app (Chromium, fake native core): an IF routes a
// real run into one branch, a block joined from both branches is skipped, and the IF editor's texts.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';
import { logLines, waitForLog } from './lib/records';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const blk = (id: string, type: string, title: string, value: string, x: number, y: number) => ({ id, type, title, value, position: { x, y } });
const edge = (id: string, source: string, target: string, sourceHandle: string | null = null) => ({ id, source, target, sourceHandle, targetHandle: null });

function branchy(first: string) {
  return {
    id: 'wf_if',
    name: '분기',
    blocks: [
      blk('a', 'shell', 'A', `echo ${first}`, 80, 200),
      blk('c', 'if', 'Check', "expression:$json.value === 'go'", 300, 200),
      blk('x', 'shell', 'X', 'echo {{ $json.branch }}-{{ $json.value }}', 540, 80),
      blk('y', 'shell', 'Y', 'echo no', 540, 320),
      blk('z', 'shell', 'Z', 'echo joined', 780, 200),
    ],
    edges: [edge('e1', 'a', 'c'), edge('e2', 'c', 'x', 'true'), edge('e3', 'c', 'y', 'false'), edge('e4', 'x', 'z'), edge('e5', 'y', 'z')],
    schedule: null,
    hotkey: null,
    updatedAt: 1,
  };
}

async function runLines(page: Page) {
  await waitForLog(page, '실행 완료', 15_000);
  const lines = await logLines(page);
  return lines.slice(lines.findIndex((l) => l[0] === '워크플로우 실행 시작'));
}

describe('IF in a real run', () => {
  it.each([
    [
      'go',
      'true',
      [
        ['▶ Check (if)', 'info'],
        ["조건 참 → true 분기 ($json.value === 'go')", 'info'],
        ['완료: Check → {"pass":true,"branch":"true","expression":"$json.value === \'go\'","value":"go"}', 'success'],
        ['▶ X (shell)', 'info'],
        ['완료: X → {"value":"true-go"}', 'success'],
      ],
      ['echo go', 'echo true-go'],
    ],
    [
      'stop',
      'false',
      [
        ['▶ Check (if)', 'info'],
        ["조건 거짓 → false 분기 ($json.value === 'go')", 'info'],
        ['완료: Check → {"pass":false,"branch":"false","expression":"$json.value === \'go\'","value":"stop"}', 'success'],
        ['▶ Y (shell)', 'info'],
        ['완료: Y → {"value":"no"}', 'success'],
      ],
      ['echo stop', 'echo no'],
    ],
  ])('first block says %s: the %s branch runs, the join is skipped', async (first, _branch, middle, commands) => {
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        load_workflows: [branchy(first)],
        execute_shell_command: (args: { command: string }) => args.command.replace(/^echo /, ''),
      },
    });
    await app.page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
    expect(await runLines(app.page)).toEqual([
      ['워크플로우 실행 시작', 'system'],
      ['▶ A (shell)', 'info'],
      [`완료: A → {"value":"${first}"}`, 'success'],
      ...middle,
      ['실행 완료', 'system'],
    ]);
    expect(app.bridge.callsOf('execute_shell_command').map((c) => c.args.command)).toEqual(commands);
    expect(app.pageErrors).toEqual([]);
  });

  it('a condition that does not compile fails the IF and skips both branches', async () => {
    const wf = branchy('go');
    wf.blocks[1].value = 'expression:{{ $json.value }} ===';
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: [wf], execute_shell_command: 'ok' } });
    await app.page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
    const lines = await runLines(app.page);
    expect(lines.slice(3, 5)).toEqual([
      ['▶ Check (if)', 'info'],
      [expect.stringMatching(/^실패 \[if\]: 조건 평가 실패: \S/), 'error'],
    ]);
    expect(lines.slice(5)).toEqual([['실행 완료', 'system']]);
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(1);
  });
});

describe('block editors', () => {
  it('IF and script fields with their texts; an edit is saved in the stored form', async () => {
    app = await openApp({ commands: { ...QUIET_CORE, load_workflows: [branchy('go')] } });
    const page = app.page;
    await page.locator('.react-flow__node[data-id="c"]').dblclick();
    const dialog = page.locator('.node-detail');
    await dialog.getByText('조건 (JS)').waitFor();
    expect(await dialog.innerText()).toContain('조건이 참이면 true 핸들, 거짓이면 false 핸들로만 이어집니다.');
    expect(await dialog.innerText()).toContain('조건 (JS)');
    expect(await dialog.innerText()).toContain('예: $json.sheetReady · $json.productCount > 0 · !!$json.fileName');
    const colours = await dialog.locator('span', { hasText: /^(true|false)$/ }).evaluateAll((els) => els.map((e) => [e.textContent, getComputedStyle(e).color]));
    expect(colours).toEqual([
      ['true', 'rgb(40, 200, 64)'],
      ['false', 'rgb(255, 105, 97)'],
    ]);
    const field = dialog.locator('[data-expr-field="if-expr-c"]');
    expect(await field.getAttribute('placeholder')).toBe('$json.sheetReady');
    await field.fill('$json.count > 1');
    await expect
      .poll(() => {
        const saves = app!.bridge.callsOf('save_workflows');
        const last = saves.at(-1)?.args.workflows as { blocks: { id: string; value: string }[] }[] | undefined;
        return last?.[0].blocks.find((b) => b.id === 'c')?.value;
      })
      .toBe('expression:$json.count > 1');
    await app.screenshot('blocks-if-editor');
  });
});
