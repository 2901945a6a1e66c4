// The AI block's value, its models, the analysis template and how the last answer reads: "model:e2b;prompt:<Base64>".
import { decodeBase64Utf8, encodeBase64Utf8, isBlank, readPieces } from '../../lib/blockParams';
import { parseStepOutput } from '../../lib/expr';
import { previousBodyExpression } from '../../lib/stepSchemas';

export const AI_MODELS = [
  { key: 'e2b', label: 'Gemma4:e2b (Local)', modelId: 'google/gemma-4-e2b' },
  { key: 'e4b', label: 'Gemma4:e4b (Local)', modelId: 'google/gemma-4-e4b' },
] as const;

export type AiModelKey = (typeof AI_MODELS)[number]['key'];

export interface AiParams {
  model: AiModelKey;
  prompt: string;
}

const KEYS = ['model', 'prompt'];

export function parseAiParams(value: string): AiParams {
  if (isBlank(value)) return { model: 'e2b', prompt: '' };
  const m = readPieces(value, ';', 'first', KEYS);
  return { model: m.get('model') === 'e4b' ? 'e4b' : 'e2b', prompt: decodeBase64Utf8(m.get('prompt') ?? '') };
}

export function serializeAiParams(p: AiParams): string {
  return `model:${p.model};prompt:${encodeBase64Utf8(p.prompt)}`;
}

export function modelEntry(key: string) {
  return AI_MODELS.find((m) => m.key === key) ?? AI_MODELS[0];
}

export const ANALYSIS_TEMPLATE =
  [
    '아래 웹 본문을 분석하세요.',
    '- 핵심 요지를 3~5개 bullet로 한국어 요약',
    '- 중요한 사실·수치·고유명사가 있으면 따로 정리',
    '- 불확실한 내용은 추측하지 말 것',
    '',
    '---',
    previousBodyExpression,
    '---',
  ].join('\n') + '\n';

/** The answer text of the last run: its `text`, else its `value`, else the output as it is. */
export function lastAnswerText(lastOutput: string | null | undefined): string {
  if (!lastOutput) return '';
  const data = parseStepOutput(lastOutput);
  if (data && typeof data === 'object' && !Array.isArray(data)) {
    const o = data as Record<string, unknown>;
    if (typeof o.text === 'string') return o.text;
    if (typeof o.value === 'string') return o.value;
  }
  return lastOutput;
}
