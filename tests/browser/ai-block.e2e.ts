// The ai block in the whole app (Chromium, fake native core): its request to a stand-in completion
// service on the page's own origin and the answer used downstream, the same run with no service there
// and with nothing listening, and its editor with the prompt library and the preview.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type CommandTable, type OpenApp, type RouteRequest } from './lib/harness';
import { logLines, waitForLog } from './lib/records';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const b64 = (s: string) => Buffer.from(s, 'utf8').toString('base64');
const unb64 = (s: string) => Buffer.from(s, 'base64').toString('utf8');
const blk = (id: string, type: string, title: string, value: string, x: number, extra: Record<string, unknown> = {}) => ({
  id,
  type,
  title,
  value,
  position: { x, y: 160 },
  ...extra,
});
const edge = (id: string, source: string, target: string) => ({ id, source, target, sourceHandle: null, targetHandle: null });

function flow(aiExtra: Record<string, unknown> = {}, prompt = '요약: {{ $json.text }}') {
  return {
    id: 'wf_ai',
    name: 'AI 요약',
    blocks: [
      blk('p', 'shell', 'Page', `echo '{"text":"본문 ✓"}'`, 80),
      blk('a', 'ai', 'AI 요청', `model:e4b;prompt:${b64(prompt)}`, 320, aiExtra),
      blk('n', 'shell', 'Next', 'echo {{ $json.text }}/{{ $json.model }}', 560),
    ],
    edges: [edge('e1', 'p', 'a'), edge('e2', 'a', 'n')],
    schedule: null,
    hotkey: null,
    updatedAt: 1,
  };
}

function core(extra: CommandTable = {}): CommandTable {
  return {
    ...QUIET_CORE,
    load_workflows: [flow()],
    execute_shell_command: (args: { command: string }) => args.command.replace(/^echo /, '').replace(/^'(.*)'$/, '$1'),
    ...extra,
  };
}

async function run(page: Page) {
  await page.getByTestId('header').getByRole('button', { name: '실행', exact: true }).click();
  await waitForLog(page, '실행 완료', 15_000);
  const lines = await logLines(page);
  return lines.slice(lines.findIndex((l) => l[0] === '워크플로우 실행 시작') + 3, -1);
}

describe('ai block runs', () => {
  it('sends the resolved prompt to the stand-in service; the next block uses the answer', async () => {
    const seen: RouteRequest[] = [];
    app = await openApp({
      commands: core(),
      routes: {
        '/api/ai/complete': (req) => {
          seen.push(req);
          return { status: 200, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ success: true, text: '세 줄 요약', model: 'stand-in' }) };
        },
      },
    });
    expect(await run(app.page)).toEqual([
      ['▶ AI 요청 (ai)', 'info'],
      ['완료: AI 요청 → {"text":"세 줄 요약","value":"세 줄 요약","model":"stand-in","modelKey":"e4b"}', 'success'],
      ['▶ Next (shell)', 'info'],
      ['완료: Next → {"value":"세 줄 요약/stand-in"}', 'success'],
    ]);
    expect(seen).toHaveLength(1);
    expect([seen[0].method, seen[0].url, seen[0].headers['content-type']]).toEqual(['POST', '/api/ai/complete', 'application/json']);
    expect(JSON.parse(seen[0].body)).toEqual({ prompt: '요약: 본문 ✓', modelKey: 'e4b' });
    expect(app.pageErrors).toEqual([]);
  });

  it('with no service on the origin the block fails naming it, and the next block is skipped', async () => {
    app = await openApp({ commands: core() });
    const lines = await run(app.page);
    expect(lines).toHaveLength(2);
    expect(lines[1][1]).toBe('error');
    expect(lines[1][0]).toMatch(/^실패 \[ai\]: AI 응답 파싱 실패 \(HTTP 404\)\. \/api\/ai\/complete 에 응답하는 AI 서비스/);
    expect(lines[1][0]).toContain('데스크톱 앱에는 이 서비스가 들어 있지 않습니다.');
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(1);
  });

  it('with nothing listening the block fails with the connection error', async () => {
    app = await openApp({ commands: core() });
    await app.stopServer();
    const lines = await run(app.page);
    expect(lines).toHaveLength(2);
    expect(lines[1][0]).toMatch(/^실패 \[ai\]: AI 서버에 연결할 수 없습니다 \(.+\)\. \/api\/ai\/complete 에 응답하는 AI 서비스\(개발 서버의 로컬 AI 서비스\)가 실행 중인지 확인하세요\./);
    expect(app.bridge.callsOf('execute_shell_command')).toHaveLength(1);
  });
});

const storedPrompt = (a: OpenApp) => {
  const last = a.bridge.callsOf('save_workflows').at(-1);
  const list = (last?.args.workflows ?? []) as { blocks: { id: string; value: string }[] }[];
  const value = list[0]?.blocks.find((b) => b.id === 'a')?.value ?? '';
  const [, model, prompt] = /^model:([^;]*);prompt:(.*)$/s.exec(value) ?? [];
  return { model, prompt: unb64(prompt ?? '') };
};

async function openEditor(a: OpenApp) {
  await a.page.locator('.react-flow__node[data-id="a"]').dblclick();
  const dialog = a.page.locator('.node-detail');
  await dialog.waitFor();
  return dialog;
}

describe('ai editor and prompt library', () => {
  it('template, library with seeds (a deleted seed stays deleted), append and replace, the model', async () => {
    // an English locale: the editor's and the library's texts are fixed Korean
    app = await openApp({ commands: core({ load_workflows: [flow({}, '')] }), storage: { 'larkspur.locale.v1': 'en' } });
    const page = app.page;
    const d = await openEditor(app);
    const prompt = d.locator('[data-expr-field="ai-prompt-a"]');
    expect(await prompt.getAttribute('placeholder')).toBe('AI에게 요청할 프롬프트를 작성하세요… 우측 스텝 데이터 칩을 드래그하세요');
    const analyze = d.getByRole('button', { name: '이전 본문 분석' });
    expect(await analyze.getAttribute('title')).toBe('직전 스텝 본문을 분석하는 프롬프트 삽입 ({{ $json.text || $json.html || $json.textPreview || $raw }})');
    const template = [
      '아래 웹 본문을 분석하세요.',
      '- 핵심 요지를 3~5개 bullet로 한국어 요약',
      '- 중요한 사실·수치·고유명사가 있으면 따로 정리',
      '- 불확실한 내용은 추측하지 말 것',
      '',
      '---',
      '{{ $json.text || $json.html || $json.textPreview || $raw }}',
      '---',
      '',
    ].join('\n');
    await analyze.click();
    await expect.poll(() => storedPrompt(app!).prompt).toBe(template);
    await prompt.fill('첫 줄  \n\n');
    await analyze.click();
    const ask = d.getByTestId('ai-ask');
    expect([await ask.getAttribute('data-kind'), (await ask.innerText()).split('\n')[0]]).toEqual(['template', '작성란에 이미 내용이 있습니다. 분석 템플릿을 어떻게 할까요?']);
    await ask.getByRole('button', { name: '이어붙이기' }).click();
    await expect.poll(() => storedPrompt(app!).prompt).toBe('첫 줄\n\n' + template);

    await d.getByRole('button', { name: '프롬프트 불러오기' }).click();
    const lib = page.getByTestId('prompt-library');
    const titles = () => lib.locator('[data-prompt-id]').evaluateAll((els) => els.map((e) => e.querySelector('div')?.textContent));
    expect(await titles()).toEqual(['제휴 · 트렌드 리서치', '제휴 · 콘텐츠 초안', '제휴 · OSMU 플랫폼 변형', '제휴 · 고지·톤 가이드']);
    expect(await lib.innerText()).toContain('마크다운으로 작성 · 선택 시 AI 블록에 불러옵니다');
    // The selected seed is rendered, its heading as a heading.
    expect(await lib.getByTestId('markdown-preview').locator('h1').innerText()).toBe('제휴 · 트렌드 리서치');
    const draftCard = lib.locator('[data-prompt-id="seed_affiliate_draft"]');
    await draftCard.getByRole('button', { name: '삭제' }).click();
    await draftCard.getByRole('button', { name: '삭제 확인' }).click();
    expect(await titles()).toEqual(['제휴 · 트렌드 리서치', '제휴 · OSMU 플랫폼 변형', '제휴 · 고지·톤 가이드']);
    await lib.getByRole('button', { name: '닫기', exact: true }).first().click({ position: { x: 5, y: 5 } });
    await d.getByRole('button', { name: '프롬프트 불러오기' }).click();
    expect(await titles()).toEqual(['제휴 · 트렌드 리서치', '제휴 · OSMU 플랫폼 변형', '제휴 · 고지·톤 가이드']);

    // Choosing over a written prompt asks first; replace takes the document's text.
    const guide = await page.evaluate(() => JSON.parse(localStorage.getItem('brackwater-ai-prompts')!).find((p: { id: string }) => p.id === 'seed_affiliate_disclosure').content);
    await lib.locator('[data-prompt-id="seed_affiliate_disclosure"]').getByRole('button', { name: '선택' }).click();
    expect(await lib.count()).toBe(0);
    expect([await ask.getAttribute('data-kind'), (await ask.innerText()).split('\n')[0]]).toEqual(['library', '작성란에 이미 내용이 있습니다. 불러온 프롬프트를 어떻게 할까요?']);
    await ask.getByRole('button', { name: '덮어쓰기' }).click();
    await expect.poll(() => storedPrompt(app!).prompt).toBe(guide);
    // Cancel leaves the prompt as it is.
    await analyze.click();
    await ask.getByRole('button', { name: '취소' }).click();
    expect(await ask.count()).toBe(0);
    expect(await prompt.inputValue()).toBe(guide);

    await d.getByTestId('ai-model').selectOption('e2b');
    await expect.poll(() => storedPrompt(app!).model).toBe('e2b');
    expect(await d.getByTestId('ai-model').locator('option').allInnerTexts()).toEqual(['Gemma4:e2b (Local)', 'Gemma4:e4b (Local)']);
    expect(app.pageErrors).toEqual([]);
  });

  it('a new document: edited, saved, previewed as text only; cancel restores; the selection reaches a blank prompt', async () => {
    app = await openApp({ commands: core({ load_workflows: [flow({}, '')] }) });
    const page = app.page;
    const d = await openEditor(app);
    await d.getByRole('button', { name: '프롬프트 불러오기' }).click();
    const lib = page.getByTestId('prompt-library');
    await lib.getByTestId('prompt-add').click();
    expect(await lib.getByTestId('prompt-title').inputValue()).toBe('새 프롬프트');
    expect(await lib.getByTestId('prompt-content').inputValue()).toBe('# 새 프롬프트\n\n');
    const md = [
      '## 제목 **굵게**',
      '<script>window.__pwned = 1</script><img src=x onerror="window.__pwned = 2">',
      '- [안전](https://example.org/a) 와 [위험](javascript:window.__pwned=3)',
      '1. 하나',
      '2. `코드`',
      '```',
      '<b>그대로</b>',
    ].join('\n');
    await lib.getByTestId('prompt-title').fill('  ');
    await lib.getByTestId('prompt-content').fill(md);
    await lib.getByRole('button', { name: '저장', exact: true }).click();
    const preview = lib.getByTestId('markdown-preview');
    expect(await lib.getByTestId('prompt-details').locator('span.font-semibold').innerText()).toBe('제목 없음');
    expect(await preview.locator('h2').innerHTML()).toBe('제목 <strong class="font-semibold text-[#f2f2f4]">굵게</strong>');
    expect(await preview.locator('script, img, b').count()).toBe(0);
    expect(await preview.locator('p').first().innerText()).toBe('<script>window.__pwned = 1</script><img src=x onerror="window.__pwned = 2">');
    const links = await preview.locator('a').evaluateAll((els) => els.map((a) => [a.textContent, a.getAttribute('href'), a.getAttribute('target'), a.getAttribute('rel')]));
    expect(links).toEqual([['안전', 'https://example.org/a', '_blank', 'noopener noreferrer']]);
    expect(await preview.locator('li').allInnerTexts()).toEqual(['안전 와 위험', '하나', '코드']);
    expect(await preview.locator('pre').innerText()).toBe('<b>그대로</b>');
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned ?? null)).toBeNull();

    // Editing then cancelling shows the stored text again.
    await lib.getByTestId('prompt-details').getByRole('button', { name: '편집' }).click();
    await lib.getByTestId('prompt-content').fill('바뀐 내용');
    await lib.getByRole('button', { name: '취소', exact: true }).click();
    expect(await preview.locator('h2').innerText()).toBe('제목 굵게');
    const card = lib.locator('[data-prompt-id]').first();
    expect(await card.innerText()).toContain('제목 없음');

    await lib.getByTestId('prompt-details').getByRole('button', { name: '선택' }).click();
    await expect.poll(() => storedPrompt(app!).prompt).toBe(md);
    expect(await d.getByTestId('ai-ask').count()).toBe(0);
  });

  it('the last answer box: open at first, collapsible, with the expressions for the next block', async () => {
    app = await openApp({ commands: core({ load_workflows: [flow({ hasRun: true, lastOutput: '{"text":"지난 답\\n둘째 줄","value":"x"}' })] }) });
    const d = await openEditor(app);
    const box = d.getByTestId('ai-answer');
    expect(await box.innerText()).toBe('AI 응답 (output)\n지난 답\n둘째 줄\n다음 블록: {{ $json.text }} 또는 {{ $json.value }}');
    await box.getByRole('button', { name: 'AI 응답 (output)' }).click();
    expect(await box.innerText()).toBe('AI 응답 (output)');
  });
});
