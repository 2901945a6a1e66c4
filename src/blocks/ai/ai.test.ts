// The ai block: its codec, the request it sends and every kind of answer, over a stubbed fetch.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../../lib/expr';
import type { WorkflowBlock } from '../../lib/workflowGraph';
import { getBlock } from '../registry';
import type { BlockModule } from '../types';
import { ANALYSIS_TEMPLATE, lastAnswerText, parseAiParams, serializeAiParams } from './model';

afterEach(() => vi.unstubAllGlobals());

const mod = () => getBlock('ai') as BlockModule;
const block = (value: string): WorkflowBlock => ({ id: 'b_ai', type: 'ai', title: 'AI 요청', value, position: { x: 0, y: 0 } });
const ctx = buildStepContext([{ id: 'b_0', title: 'Page', output: '{"text":"본문 ✓"}' }]);

function reply(status: number, body: string, type = 'application/json') {
  const fetch = vi.fn(async () => new Response(body, { status, headers: { 'Content-Type': type } }));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

describe('ai codec', () => {
  it.each<[string, unknown]>([
    ['', { model: 'e2b', prompt: '' }],
    ['model:e3b;prompt:', { model: 'e2b', prompt: '' }],
    ['model:e4b;prompt:' + btoa(String.fromCharCode(...new TextEncoder().encode('안녕 {{ $json.text }}'))), { model: 'e4b', prompt: '안녕 {{ $json.text }}' }],
    ['model:e4b;prompt:not base64!', { model: 'e4b', prompt: 'not base64!' }],
  ])('%j', (value, params) => {
    expect(parseAiParams(value)).toEqual(params);
  });
  it('Korean round-trips and the default is the stored form', () => {
    const p = { model: 'e4b' as const, prompt: '요약해 줘\n- 세 줄' };
    expect(parseAiParams(serializeAiParams(p))).toEqual(p);
    expect(mod().meta.defaultValue).toBe('model:e2b;prompt:');
  });
});

describe('ai request', () => {
  it('POSTs the resolved prompt and model key as JSON to the page origin', async () => {
    const fetch = reply(200, '{"success":true,"text":"hi","model":"X"}');
    const r = await mod().execute(block(serializeAiParams({ model: 'e4b', prompt: '요약: {{ $json.text }}' })), { stepContext: ctx });
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch.mock.calls[0]).toEqual([
      '/api/ai/complete',
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ prompt: '요약: 본문 ✓', modelKey: 'e4b' }) },
    ]);
    expect(r).toEqual({ ok: true, output: '{"text":"hi","value":"hi","model":"X","modelKey":"e4b"}' });
  });

  it('a prompt blank after templates sends nothing', async () => {
    const fetch = reply(200, '{}');
    const r = await mod().execute(block(serializeAiParams({ model: 'e2b', prompt: '  {{ $json.none }} ' })), { stepContext: ctx });
    expect(r).toEqual({ ok: false, error: '프롬프트를 입력하세요.' });
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each<[string, number, string, string | undefined, unknown]>([
    ['a 404 page', 404, 'not found', 'text/plain', { ok: false, error: expect.stringMatching(/^AI 응답 파싱 실패 \(HTTP 404\)\. \/api\/ai\/complete 에 응답하는 AI 서비스/) }],
    ['an error with its text', 500, '{"error":"E"}', undefined, { ok: false, error: 'E' }],
    ['an error object', 502, '{"error":{"message":"upstream"}}', undefined, { ok: false, error: '{"message":"upstream"}' }],
    ['a refusal with a message', 200, '{"success":false,"message":"M"}', undefined, { ok: false, error: 'M' }],
    ['no success flag', 200, '{}', undefined, { ok: false, error: 'AI 요청 실패 (HTTP 200)' }],
    ['a JSON non-object', 200, '[1]', undefined, { ok: false, error: 'AI 요청 실패 (HTTP 200)' }],
    ['success without a status of success', 503, '{"success":true,"text":"x"}', undefined, { ok: false, error: 'AI 요청 실패 (HTTP 503)' }],
    ['an answer', 200, '{"success":true,"text":"hi","model":"X"}', undefined, { ok: true, output: '{"text":"hi","value":"hi","model":"X","modelKey":"e2b"}' }],
    ['an empty answer', 200, '{"success":true}', undefined, { ok: true, output: '{"text":"","value":"","model":"google/gemma-4-e2b","modelKey":"e2b"}' }],
  ])('%s', async (_n, status, body, type, out) => {
    reply(status, body, type);
    expect(await mod().execute(block(serializeAiParams({ model: 'e2b', prompt: 'p' })), {})).toEqual(out);
  });

  it('an unreachable service names the error and the missing service', async () => {
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
    const r = await mod().execute(block(serializeAiParams({ model: 'e2b', prompt: 'p' })), {});
    expect(r.ok).toBe(false);
    const error = r.ok ? '' : r.error;
    expect(error).toMatch(/^AI 서버에 연결할 수 없습니다 \(Failed to fetch\)\. /);
    expect(error).toContain('/api/ai/complete');
    expect(error).toContain('개발 서버');
  });
});

describe('ai editor helpers', () => {
  it('the analysis template is eight lines and a line break', () => {
    const lines = ANALYSIS_TEMPLATE.split('\n');
    expect(lines).toHaveLength(9);
    expect(lines[6]).toBe('{{ $json.text || $json.html || $json.textPreview || $raw }}');
    expect(lines[8]).toBe('');
  });
  it.each<[string | null, string]>([
    [null, ''],
    ['{"text":"a","value":"b"}', 'a'],
    ['{"text":3,"value":"b"}', 'b'],
    ['{"other":1}', '{"other":1}'],
    ['plain', 'plain'],
  ])('last answer of %j', (out, text) => {
    expect(lastAnswerText(out)).toBe(text);
  });
});
