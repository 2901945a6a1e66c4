// Inline Markdown as React elements (never HTML): shared by the help viewer and the prompt preview.
import { Fragment } from 'react';
import type { Inline } from '../lib/helpMarkdown';

/** `plainInert`: an address we do not open shows as its label only, with nothing to hover. */
export function InlineText({ parts, plainInert = false }: { parts: Inline[]; plainInert?: boolean }) {
  return (
    <>
      {parts.map((p, i) => {
        switch (p.kind) {
          case 'bold':
            return <strong key={i} className="font-semibold text-[#f2f2f4]">{p.text}</strong>;
          case 'code':
            return <code key={i} className="rounded bg-white/[0.07] px-1 py-px font-mono text-[0.85em] text-[#e6c07b]">{p.text}</code>;
          case 'link':
            return (
              <a key={i} href={p.href} target="_blank" rel="noopener noreferrer" className="text-[#64d2ff] underline decoration-[#64d2ff]/40 underline-offset-2 hover:decoration-[#64d2ff]">
                {p.text}
              </a>
            );
          case 'inert':
            if (plainInert) return <Fragment key={i}>{p.text}</Fragment>;
            return <span key={i} className="text-[#9fb7c9]" title={p.href}>{p.text}</span>;
          default:
            return <Fragment key={i}>{p.text}</Fragment>;
        }
      })}
    </>
  );
}
