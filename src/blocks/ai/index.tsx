import { Sparkles } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { errorText } from '../../lib/shellBridge';
import { createParsedBlockModule } from '../factory';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { onFirstUse } from '../../lib/loadOnUse';
import { schemaRow as row } from '../../lib/stepSchemas';
import { modelEntry, parseAiParams, serializeAiParams, type AiParams } from './model';

/** The completion service lives on the page's own origin; the desktop app itself has none. */
export const AI_ENDPOINT = '/api/ai/complete';

export const PROMPT_BLANK_TEXT = '프롬프트를 입력하세요.';
const SERVICE_HINT = `${AI_ENDPOINT} 에 응답하는 AI 서비스(개발 서버의 로컬 AI 서비스)가 실행 중인지 확인하세요. 데스크톱 앱에는 이 서비스가 들어 있지 않습니다.`;

export const unreachableText = (error: string) => `AI 서버에 연결할 수 없습니다 (${error}). ${SERVICE_HINT}`;
// Anything but JSON here means no AI service answered: the page's own server did, with its 404 page.
export const parseFailedText = (status: number) => `AI 응답 파싱 실패 (HTTP ${status}). ${SERVICE_HINT}`;
export const requestFailedText = (status: number) => `AI 요청 실패 (HTTP ${status})`;

function asText(v: unknown): string {
  if (v === undefined || v === null) return '';
  if (typeof v === 'string') return v;
  if (typeof v === 'object') {
    try {
      return JSON.stringify(v);
    } catch {
      return String(v);
    }
  }
  return String(v);
}

export async function completePrompt(prompt: string, model: string): Promise<BlockResult> {
  const entry = modelEntry(model);
  let res: Response;
  try {
    res = await fetch(AI_ENDPOINT, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ prompt, modelKey: entry.key }),
    });
  } catch (e) {
    return { ok: false, error: unreachableText(errorText(e)) };
  }
  let body: unknown;
  try {
    body = JSON.parse(await res.text());
  } catch {
    return { ok: false, error: parseFailedText(res.status) };
  }
  const o = (body && typeof body === 'object' && !Array.isArray(body) ? body : {}) as Record<string, unknown>;
  if (!res.ok || !o.success) {
    return { ok: false, error: asText(o.error) || asText(o.message) || requestFailedText(res.status) };
  }
  const text = asText(o.text);
  return { ok: true, output: formatStepOutput({ text, value: text, model: asText(o.model) || entry.modelId, modelKey: entry.key }) };
}

// The editor loads when a block of this rarely used type is first opened.
const Fields = onFirstUse<ParsedFieldsProps<AiParams>>(() => import('./fields'));

// The answer is outside data: later blocks get it as step data and never as an expression.
export default createParsedBlockModule<AiParams>({
  meta: {
    type: 'ai',
    label: 'AI',
    hint: '로컬 Gemma로 프롬프트 실행',
    en: { label: 'AI', hint: 'Run a prompt on local Gemma' },
    defaultTitle: 'AI 요청',
    group: 'data',
    release: 2,
  },
  icon: Sparkles,
  defaultParams: { model: 'e2b', prompt: '' },
  parse: parseAiParams,
  serialize: serializeAiParams,
  Fields,
  outputSchema: () => [row('text', 'string', 'AI 응답 본문'), row('value', 'string', 'text와 동일'), row('model', 'string'), row('modelKey', 'string')],
  validate: (p) => (p.prompt.trim() ? undefined : { ok: false, error: PROMPT_BLANK_TEXT }),
  execute: (p) => completePrompt(p.prompt, p.model),
});
