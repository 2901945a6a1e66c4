// A prompt document rendered as React elements; nothing in it is ever taken as HTML.
import { useMemo } from 'react';
import { dialogText as t } from '../../i18n/dialogs';
import { InlineText } from '../../fields/MarkdownInline';
import { parsePromptMarkdown, type PromptBlock } from './promptMarkdown';

function Block({ b }: { b: PromptBlock }) {
  switch (b.kind) {
    case 'h1':
      return <h1 className="text-[15px] font-semibold text-[#f2f2f4]"><InlineText parts={b.inline} plainInert /></h1>;
    case 'h2':
      return <h2 className="text-[13px] font-semibold text-[#f2f2f4]"><InlineText parts={b.inline} plainInert /></h2>;
    case 'h3':
      return <h3 className="text-[12px] font-semibold text-[#e4e4e8]"><InlineText parts={b.inline} plainInert /></h3>;
    case 'ul':
    case 'ol': {
      const List = b.kind;
      return (
        <List className={(b.kind === 'ul' ? 'list-disc' : 'list-decimal') + ' space-y-0.5 pl-5 marker:text-white/30'}>
          {b.items.map((it, j) => (
            <li key={j}><InlineText parts={it} plainInert /></li>
          ))}
        </List>
      );
    }
    case 'pre':
      return <pre className="overflow-x-auto whitespace-pre rounded-lg bg-black/40 p-2.5 font-mono text-[11px] leading-snug text-[#d4d4d8] ring-1 ring-white/5">{b.text}</pre>;
    default:
      return <p><InlineText parts={b.inline} plainInert /></p>;
  }
}

export default function MarkdownPreview({ md, className }: { md: string; className?: string }) {
  const blocks = useMemo(() => parsePromptMarkdown(md ?? ''), [md]);
  return (
    <div className={'space-y-2 text-[12px] leading-relaxed text-[#c9c9cf] ' + (className ?? '')} data-testid="markdown-preview">
      {blocks.length === 0 ? <p className="text-[#8e8e93]">{t('markdown.empty')}</p> : blocks.map((b, i) => <Block key={i} b={b} />)}
    </div>
  );
}
