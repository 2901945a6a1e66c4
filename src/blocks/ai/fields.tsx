// The AI block's editor: model, prompt with the analysis template and the prompt library, last answer.
import { BookOpen, ChevronDown, ChevronRight, FileSearch } from 'lucide-react';
import { useState } from 'react';
import AiPromptLibraryModal from './AiPromptLibraryModal';
import { ExprTextarea } from '../../fields/ExprField';
import { dialogText as t } from '../../i18n/dialogs';
import { previousBodyExpression } from '../../lib/stepSchemas';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';
import { AI_MODELS, ANALYSIS_TEMPLATE, lastAnswerText, type AiParams } from './model';

type Ask = { kind: 'template' | 'library'; text: string };

export default function Fields({ params, disabled, deps, update }: ParsedFieldsProps<AiParams>) {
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

