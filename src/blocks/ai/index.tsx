import { BookOpen, ChevronDown, ChevronRight, FileSearch, Sparkles } from 'lucide-react';
import { useState } from 'react';
import AiPromptLibraryModal from '../../components/AiPromptLibraryModal';
import { ExprTextarea } from '../../components/ExprField';
import { useT } from '../../i18n';
import { AI_MODELS, parseAiParams, serializeAiParams, type AiParams } from '../../lib/blockParams';
import { formatStepOutput, parseStepOutput } from '../../lib/expr';
import { errorText } from '../../lib/shellBridge';
import { previousBodyExpression } from '../../lib/stepSchemas';
import { createParsedBlockModule } from '../factory';
import type { BlockResult, ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../ui';

/** The completion service lives on the page's own origin; the desktop app itself has none. */
export const AI_ENDPOINT = '/api/ai/complete';

export const PROMPT_BLANK_TEXT = '프롬프트를 입력하세요.';
const SERVICE_HINT = `${AI_ENDPOINT} 에 응답하는 AI 서비스(개발 서버의 로컬 AI 서비스)가 실행 중인지 확인하세요. 데스크톱 앱에는 이 서비스가 들어 있지 않습니다.`;

export const unreachableText = (error: string) => `AI 서버에 연결할 수 없습니다 (${error}). ${SERVICE_HINT}`;
// Anything but JSON here means no AI service answered: the page's own server did, with its 404 page.
export const parseFailedText = (status: number) => `AI 응답 파싱 실패 (HTTP ${status}). ${SERVICE_HINT}`;
export const requestFailedText = (status: number) => `AI 요청 실패 (HTTP ${status})`;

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

export function modelEntry(key: string) {
  return AI_MODELS.find((m) => m.key === key) ?? AI_MODELS[0];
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

type Ask = { kind: 'template' | 'library'; text: string };

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<AiParams>) {
  const t = useT();
  const [ask, setAsk] = useState<Ask | null>(null);
  const [library, setLibrary] = useState(false);
  const [answerOpen, setAnswerOpen] = useState(true);
  const answer = lastAnswerText(deps.lastOutput);

  const offer = (kind: Ask['kind'], text: string) => {
    if (!params.prompt.trim()) update((p) => ({ ...p, prompt: text }));
    else setAsk({ kind, text });
  };
  const settle = (how: 'append' | 'replace' | 'cancel') => {
    const text = ask?.text ?? '';
    setAsk(null);
    if (how === 'append') update((p) => ({ ...p, prompt: `${p.prompt.trimEnd()}\n\n${text}` }));
    else if (how === 'replace') update((p) => ({ ...p, prompt: text }));
  };
  const green = ask?.kind === 'template';

  return (
    <div className="flex flex-col gap-2">
      <select
        value={params.model}
        disabled={disabled}
        onChange={(e) => update((p) => ({ ...p, model: e.target.value === 'e4b' ? 'e4b' : 'e2b' }))}
        className={FIELD_CLASS}
        data-testid="ai-model"
      >
        {AI_MODELS.map((m) => (
          <option key={m.key} value={m.key}>
            {m.label}
          </option>
        ))}
      </select>
      <div className="flex items-center gap-1.5">
        <span className="flex-1 text-[11px] font-medium text-[#d1d1d6]">{t('blocks.ai.prompt')}</span>
        <button
          type="button"
          disabled={disabled}
          title={t('blocks.ai.analyzeTitle', { expr: previousBodyExpression })}
          onClick={() => offer('template', ANALYSIS_TEMPLATE)}
          className="flex h-6 items-center gap-1 rounded-md bg-[#28c840]/15 px-2 text-[10px] font-medium text-[#28c840] hover:bg-[#28c840]/25 disabled:opacity-50"
        >
          <FileSearch size={11} />
          {t('blocks.ai.analyze')}
        </button>
        <button
          type="button"
          disabled={disabled}
          onClick={() => setLibrary(true)}
          className="flex h-6 items-center gap-1 rounded-md bg-[#64d2ff]/15 px-2 text-[10px] font-medium text-[#64d2ff] hover:bg-[#64d2ff]/25 disabled:opacity-50"
        >
          <BookOpen size={11} />
          {t('blocks.ai.load')}
        </button>
      </div>
      {ask && (
        <div
          data-testid="ai-ask"
          data-kind={ask.kind}
          className={'flex flex-col gap-2 rounded-lg p-2.5 text-[11px] ring-1 ' + (green ? 'bg-[#28c840]/10 text-[#b8f0c4] ring-[#28c840]/30' : 'bg-[#ffd60a]/10 text-[#fff0a8] ring-[#ffd60a]/30')}
        >
          <span>{t(green ? 'blocks.ai.askTemplate' : 'blocks.ai.askLoaded')}</span>
          <div className="flex gap-1.5">
            <button type="button" className="h-6 rounded-md bg-white/10 px-2 text-[10px] font-medium hover:bg-white/20" onClick={() => settle('append')}>
              {t('blocks.ai.append')}
            </button>
            <button type="button" className="h-6 rounded-md bg-white/10 px-2 text-[10px] font-medium hover:bg-white/20" onClick={() => settle('replace')}>
              {t('blocks.ai.replace')}
            </button>
            <button type="button" className="h-6 rounded-md px-2 text-[10px] font-medium text-white/70 hover:bg-white/10" onClick={() => settle('cancel')}>
              {t('blocks.ai.cancel')}
            </button>
          </div>
        </div>
      )}
      <ExprTextarea
        fieldId={`ai-prompt-${deps.currentBlockId || 'x'}`}
        value={params.prompt}
        onChange={(prompt) => update((p) => ({ ...p, prompt }))}
        disabled={disabled}
        rows={5}
        placeholder={t('blocks.ai.placeholder')}
        className={FIELD_CLASS.replace('h-8', 'py-2 font-mono resize-y min-h-[96px]')}
      />
      {answer && (
        <div className="rounded-lg bg-black/30 ring-1 ring-white/8" data-testid="ai-answer">
          <button type="button" onClick={() => setAnswerOpen((o) => !o)} className="flex w-full items-center gap-1 px-2.5 py-1.5 text-[11px] font-medium text-[#28c840]">
            {answerOpen ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
            {t('blocks.ai.answer')}
          </button>
          {answerOpen && (
            <>
              <pre className="max-h-[10rem] overflow-auto whitespace-pre-wrap break-words px-2.5 pb-2 font-mono text-[11px] text-[#e5e5ea]">{answer}</pre>
              <div className="border-t border-white/8 px-2.5 py-1.5 text-[10px] text-[#8e8e93]">
                {t('blocks.ai.next')} <code className="text-[#64d2ff]">{'{{ $json.text }}'}</code>
                {t('blocks.ai.or')} <code className="text-[#64d2ff]">{'{{ $json.value }}'}</code>
              </div>
            </>
          )}
        </div>
      )}
      <AiPromptLibraryModal
        open={library}
        onClose={() => setLibrary(false)}
        onSelect={(content) => {
          setLibrary(false);
          offer('library', content);
        }}
      />
    </div>
  );
}

// The answer is outside data: later blocks get it as step data and never as an expression.
export default createParsedBlockModule<AiParams>({
  meta: {
    type: 'ai',
    label: 'AI',
    hint: '로컬 Gemma로 프롬프트 실행',
    defaultTitle: 'AI 요청',
    group: '데이터',
    release: 2,
  },
  icon: Sparkles,
  defaultParams: { model: 'e2b', prompt: '' },
  parse: parseAiParams,
  serialize: serializeAiParams,
  Fields,
  validate: (p) => (p.prompt.trim() ? undefined : { ok: false, error: PROMPT_BLANK_TEXT }),
  execute: (p) => completePrompt(p.prompt, p.model),
});
