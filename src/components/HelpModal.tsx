import { BookOpen, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { HELP_DOCS } from './helpDocs';
import { parseHelpMarkdown, type HelpBlock, type HelpDoc } from '../lib/helpMarkdown';
import { InlineText } from '../fields/MarkdownInline';

function RenderedDoc({ blocks }: { blocks: HelpBlock[] }) {
  return (
    <div className="space-y-3 text-[13px] leading-relaxed text-[#c9c9cf]">
      {blocks.map((b, i) => {
        switch (b.kind) {
          case 'h1':
            return <h1 key={i} className="pb-1 text-xl font-semibold text-[#f2f2f4]">{b.text}</h1>;
          case 'h2':
            return <h2 key={i} className="pt-3 text-[15px] font-semibold text-[#f2f2f4]">{b.text}</h2>;
          case 'h3':
            return <h3 key={i} className="pt-1 text-[13px] font-semibold text-[#e4e4e8]">{b.text}</h3>;
          case 'quote':
            return (
              <blockquote key={i} className="border-l-2 border-[#64d2ff]/50 bg-white/[0.02] py-1 pl-3 text-[#a9a9b2]">
                <InlineText parts={b.inline} />
              </blockquote>
            );
          case 'list':
            return (
              <ul key={i} className="list-disc space-y-1 pl-5 marker:text-white/30">
                {b.items.map((it, j) => (
                  <li key={j}><InlineText parts={it} /></li>
                ))}
              </ul>
            );
          case 'pre':
            return (
              <pre key={i} className="overflow-x-auto rounded-lg bg-black/40 p-3 font-mono text-[11.5px] leading-snug text-[#d4d4d8] ring-1 ring-white/5">
                {b.text}
              </pre>
            );
          default:
            return <p key={i}><InlineText parts={b.inline} /></p>;
        }
      })}
    </div>
  );
}

export default function HelpModal({ open, onClose, docs = HELP_DOCS }: { open: boolean; onClose: () => void; docs?: HelpDoc[] }) {
  const [selectedId, setSelectedId] = useState<string | null>(docs[0]?.id ?? null);
  const selected = docs.find((d) => d.id === selectedId) ?? docs[0];
  const blocks = useMemo(() => (selected ? parseHelpMarkdown(selected.content) : []), [selected]);
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center p-6" role="dialog" aria-modal="true" data-testid="help-modal">
      <div className="absolute inset-0 bg-black/60 backdrop-blur-sm" data-testid="help-backdrop" onClick={onClose} />
      <div className="relative flex h-[85vh] w-full max-w-[896px] flex-col overflow-hidden rounded-2xl bg-[#1a1a1d] shadow-2xl ring-1 ring-white/10">
        <div className="flex h-12 shrink-0 items-center gap-2 border-b border-white/[0.06] px-4">
          <BookOpen size={16} className="text-[#64d2ff]" />
          <span className="text-[13px] font-semibold text-[#f2f2f4]">도움말 · docs</span>
          <button type="button" onClick={onClose} aria-label="close" className="ml-auto rounded-md p-1.5 text-white/50 hover:bg-white/5 hover:text-white">
            <X size={16} />
          </button>
        </div>
        <div className="flex min-h-0 flex-1">
          <nav className="w-[176px] shrink-0 overflow-y-auto border-r border-white/[0.06] p-2" data-testid="help-list">
            {docs.length === 0 ? (
              <div className="px-2 py-3 text-xs text-white/40">docs/*.md 없음</div>
            ) : (
              docs.map((d) => (
                <button
                  key={d.id}
                  type="button"
                  onClick={() => setSelectedId(d.id)}
                  aria-current={d.id === selected?.id ? 'true' : undefined}
                  className={`mb-0.5 block w-full rounded-lg px-2.5 py-2 text-left transition-colors ${
                    d.id === selected?.id ? 'bg-white/[0.08] text-[#f2f2f4]' : 'text-white/60 hover:bg-white/[0.04] hover:text-white/85'
                  }`}
                >
                  <div className="line-clamp-2 break-words text-[12px] font-medium leading-snug">{d.title}</div>
                  <div className="mt-0.5 truncate font-mono text-[10px] text-white/35">{d.id}.md</div>
                </button>
              ))
            )}
          </nav>
          <article className="min-w-0 flex-1 overflow-y-auto px-7 py-6" data-testid="help-doc">
            {selected && <RenderedDoc blocks={blocks} />}
          </article>
        </div>
      </div>
    </div>
  );
}

