// The favorite and ai blocks on the real binary: the chooser opens in the window when the run reaches the
// favorite block, keys posted through XTest pick an entry, and the Chrome command reaches `open` (a
// recording fake) as exactly its arguments; the ai block, with no completion service in the app, fails
// with a text that names the missing service, and the block after it is skipped.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, APP_TITLE, launchApp, logLines, makeHome, until, type LarkspurApp } from './lib/app';

const blk = (id: string, type: string, title: string, value: string, x: number) => ({ id, type, title, value, position: { x, y: 160 } });
const edge = (id: string, source: string, target: string) => ({ id, source, target, sourceHandle: null, targetHandle: null });
const wf = (id: string, name: string, blocks: unknown[], edges: unknown[]) => ({ id, name, blocks, edges, schedule: null, hotkey: null, updatedAt: 1_700_000_000_000 });

const WORKFLOWS = [
  wf('wf_fav', '즐겨찾기', [blk('f', 'favorite', '즐겨찾기', 'favoriteId:', 80), blk('s', 'shell', 'Echo', 'echo picked {{ $json.title }}', 320)], [edge('e1', 'f', 's')]),
  wf('wf_ai', 'AI', [blk('a', 'ai', 'AI 요청', `model:e2b;prompt:${Buffer.from('요약해 줘', 'utf8').toString('base64')}`, 80), blk('n', 'shell', 'Next', 'echo never', 320)], [edge('e2', 'a', 'n')]),
];
const FAVORITES = [
  { id: 'f_mail', kind: 'app', title: 'Mail', appName: 'Mail', browser: 'Google Chrome', updatedAt: 30 },
  { id: 'f_docs', kind: 'website', title: 'Docs', url: "https://docs.example/?q=it's", browser: 'Google Chrome', chromeProfileDir: 'Profile 1', chromeProfileName: 'Work', updatedAt: 20 },
];

describe('favorite and ai blocks in the real window', () => {
  let app: LarkspurApp;
  async function runWorkflow(name: string): Promise<[string, string][]> {
    const before = (await logLines(app)).length;
    await app.session.execute(
      `[...document.querySelectorAll('[data-testid="workflow-row"]')].find((r) => r.textContent.includes(${JSON.stringify(name)})).click()`,
    );
    await app.session.execute(`[...document.querySelectorAll('[data-testid="header"] button')].find((b) => b.textContent === '실행').click()`);
    return until(`the run of ${name}`, async () => {
      const lines = (await logLines(app)).slice(before);
      const j = lines.findIndex((l) => l[0] === '실행 완료');
      return j >= 0 ? lines.slice(lines.findIndex((l) => l[0] === '워크플로우 실행 시작') + 1, j) : undefined;
    }, 20_000);
  }

  beforeAll(async () => {
    // The page reads its favourites from localStorage as it starts: an app that stores them, then the app
    // started again on the same home. (Loading the page again through the driver was raced: the first
    // script after that load has gone unanswered for a minute on a loaded machine.)
    const home = makeHome();
    const first = await launchApp({ home });
    await first.session.execute(
      `localStorage.setItem('brackwater-favorites', ${JSON.stringify(JSON.stringify(FAVORITES))}); localStorage.setItem('larkspur.locale.v1', 'ko');`,
    );
    await first.stop();
    app = await launchApp({ home, files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify(WORKFLOWS) } });
    await until('the workflow list', async () => ((await app.session.execute<number>('return document.querySelectorAll("[data-testid=workflow-row]").length')) === 2 ? true : undefined));
    const win = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${APP_TITLE}$`], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', win]);
  });
  afterAll(async () => {
    await app?.stop();
    if (app) fs.rmSync(app.home, { recursive: true, force: true });
  });

  it('keys picked in the chooser open the Chrome profile with exactly those arguments', async () => {
    const run = runWorkflow('즐겨찾기');
    await until('the chooser with its first entry focused', async () =>
      (await app.session.execute<string | null>(
        `return document.querySelector('[role="dialog"][aria-label="즐겨찾기 선택"]') ? document.activeElement?.getAttribute('data-favorite-id') ?? null : null`,
      )) === 'f_mail'
        ? true
        : undefined,
    );
    execFileSync('xdotool', ['key', '--delay', '80', 'Down', 'Return']);
    const lines = await run;
    expect(lines).toEqual([
      ['▶ 즐겨찾기 (favorite)', 'info'],
      ['즐겨찾기 목록을 기다리는 중…', 'info'],
      [
        '완료: 즐겨찾기 → {"ok":true,"kind":"website","title":"Docs","appName":null,"url":"https://docs.example/?q=it\'s","browser":"Google Chrome","chromeProfileDir":"Profile 1"}',
        'success',
      ],
      ['▶ Echo (shell)', 'info'],
      ['완료: Echo → {"value":"picked Docs\\n"}', 'success'],
    ]);
    expect(app.fakeCalls().filter((c) => c[0] === 'open')).toEqual([['open', '-na', 'Google Chrome', '--args', '--profile-directory=Profile 1', "https://docs.example/?q=it's"]]);
    expect(await app.session.execute<number>(`return document.querySelectorAll('[role="dialog"][aria-label="즐겨찾기 선택"]').length`)).toBe(0);
  });

  it('the ai block finds no completion service in the app and says so', async () => {
    const lines = await runWorkflow('AI');
    expect(lines).toHaveLength(2);
    expect(lines[0]).toEqual(['▶ AI 요청 (ai)', 'info']);
    // The page's own scheme answers the address with its 404 page.
    expect(lines[1]).toEqual([
      '실패 [ai]: AI 응답 파싱 실패 (HTTP 404). /api/ai/complete 에 응답하는 AI 서비스(개발 서버의 로컬 AI 서비스)가 실행 중인지 확인하세요. 데스크톱 앱에는 이 서비스가 들어 있지 않습니다.',
      'error',
    ]);
  });
});
