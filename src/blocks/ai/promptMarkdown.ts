// The prompt preview's Markdown: line-based like the help viewer's, with headings that carry inline
// formatting, numbered lists, and links opened only for http, https and mailto.
import { parseInline, type Inline } from '../../lib/helpMarkdown';

export type PromptBlock =
  | { kind: 'h1' | 'h2' | 'h3'; inline: Inline[] }
  | { kind: 'p'; inline: Inline[] }
  | { kind: 'ul' | 'ol'; items: Inline[][] }
  | { kind: 'pre'; text: string };

const OPENS = /^(https?:|mailto:)/i;
const HEADING = /^(#{1,3}) (.*\S.*)$/;
const BULLET = /^[-*] /;
const NUMBERED = /^\d+\. /;

export const inline = (text: string) => parseInline(text, OPENS);

export function parsePromptMarkdown(source: string): PromptBlock[] {
  const lines = source.replace(/\r\n/g, '\n').split('\n');
  const out: PromptBlock[] = [];
  let para: string[] = [];
  let code: string[] | null = null;
  const flush = () => {
    const text = para.join(' ').trim();
    para = [];
    if (text) out.push({ kind: 'p', inline: inline(text) });
  };
  let listOpen = false;
  for (const line of lines) {
    if (line.startsWith('```')) {
      flush();
      listOpen = false;
      if (code) {
        out.push({ kind: 'pre', text: code.join('\n') });
        code = null;
      } else code = [];
      continue;
    }
    if (code) {
      code.push(line);
      continue;
    }
    const heading = HEADING.exec(line);
    const bullet = BULLET.test(line);
    const numbered = !bullet && NUMBERED.test(line);
    if (heading) {
      flush();
      listOpen = false;
      out.push({ kind: (['h1', 'h2', 'h3'] as const)[heading[1].length - 1], inline: inline(heading[2].trim()) });
    } else if (bullet || numbered) {
      flush();
      // A list goes on only over consecutive lines of its own kind.
      const kind = bullet ? 'ul' : 'ol';
      const item = inline(line.slice(bullet ? 2 : line.indexOf('. ') + 2));
      const last = out[out.length - 1];
      if (listOpen && last && last.kind === kind) last.items.push(item);
      else out.push({ kind, items: [item] });
      listOpen = true;
    } else if (line.trim() === '') {
      flush();
      listOpen = false;
    } else {
      listOpen = false;
      para.push(line.trim());
    }
  }
  flush();
  // A fence never closed still shows its lines.
  const open = code as string[] | null;
  if (open && open.length > 0) out.push({ kind: 'pre', text: open.join('\n') });
  return out;
}
