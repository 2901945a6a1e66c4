// The help viewer's own small Markdown: line-based, no nesting. The prompt preview shares the inline
// part (with its own list of addresses it opens); its block rules differ and live in promptMarkdown.

export type Inline =
  | { kind: 'text'; text: string }
  | { kind: 'bold'; text: string }
  | { kind: 'code'; text: string }
  | { kind: 'link'; text: string; href: string }
  // A link whose address is not one we open outside: shown as its label only.
  | { kind: 'inert'; text: string; href: string };

export type HelpBlock =
  | { kind: 'h1' | 'h2' | 'h3'; text: string }
  | { kind: 'p'; inline: Inline[] }
  | { kind: 'quote'; inline: Inline[] }
  | { kind: 'list'; items: Inline[][] }
  | { kind: 'pre'; text: string };

const OUTSIDE_LINK = /^(https?:|mailto:|tel:)/i;
const INLINE = /\*\*([^*]+)\*\*|`([^`]+)`|\[([^\]]+)\]\(([^)]+)\)/g;

/** Bold, code and links; a link is live only when its address matches `opens`. */
export function parseInline(text: string, opens: RegExp = OUTSIDE_LINK): Inline[] {
  const out: Inline[] = [];
  let last = 0;
  for (const m of text.matchAll(INLINE)) {
    const at = m.index ?? 0;
    if (at > last) out.push({ kind: 'text', text: text.slice(last, at) });
    if (m[1] !== undefined) out.push({ kind: 'bold', text: m[1] });
    else if (m[2] !== undefined) out.push({ kind: 'code', text: m[2] });
    else {
      const href = m[4].trim();
      out.push({ kind: opens.test(href) ? 'link' : 'inert', text: m[3], href });
    }
    last = at + m[0].length;
  }
  if (last < text.length) out.push({ kind: 'text', text: text.slice(last) });
  return out;
}

const isItem = (l: string) => l.startsWith('- ') || l.startsWith('* ');

export function parseHelpMarkdown(source: string): HelpBlock[] {
  const lines = source.replace(/\r\n/g, '\n').split('\n');
  const out: HelpBlock[] = [];
  let para: string[] = [];
  let code: string[] | null = null;
  const flush = () => {
    const text = para.join(' ').trim();
    para = [];
    if (text) out.push({ kind: 'p', inline: parseInline(text) });
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.startsWith('```')) {
      flush();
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
    if (line.startsWith('# ')) {
      flush();
      out.push({ kind: 'h1', text: line.slice(2) });
    } else if (line.startsWith('## ')) {
      flush();
      out.push({ kind: 'h2', text: line.slice(3) });
    } else if (line.startsWith('### ')) {
      flush();
      out.push({ kind: 'h3', text: line.slice(4) });
    } else if (line.startsWith('> ')) {
      flush();
      out.push({ kind: 'quote', inline: parseInline(line.slice(2)) });
    } else if (isItem(line)) {
      flush();
      const items: Inline[][] = [];
      while (i < lines.length && isItem(lines[i])) items.push(parseInline(lines[i++].slice(2)));
      i--;
      out.push({ kind: 'list', items });
    } else if (line.trim() === '' || line === '---') {
      flush();
    } else if (line.startsWith('|')) {
      flush();
      const rows: string[] = [];
      while (i < lines.length && lines[i].startsWith('|')) rows.push(lines[i++]);
      i--;
      out.push({ kind: 'pre', text: rows.join('\n') });
    } else {
      para.push(line.trim());
    }
  }
  flush();
  // A fence never closed: its lines are still shown rather than silently lost.
  if (code) out.push({ kind: 'pre', text: code.join('\n') });
  return out;
}

export interface HelpDoc {
  id: string;
  path: string;
  title: string;
  content: string;
}

export const FIRST_DOCS = ['README', 'ARCHITECTURE', 'DIRECTORY', 'BLOCKS', 'FEATURES', 'TROUBLESHOOTING'];

export function docTitle(id: string, content: string): string {
  for (const line of content.replace(/\r\n/g, '\n').split('\n')) {
    if (line.startsWith('# ')) return line.slice(2).trim() || id;
  }
  return id;
}

/** Documents from a map of file path to text, in the viewer's order. */
export function buildHelpDocs(files: Record<string, string>): HelpDoc[] {
  const docs = Object.entries(files).map(([path, content]) => {
    const id = (path.split('/').pop() ?? path).replace(/\.md$/i, '');
    return { id, path, title: docTitle(id, content), content };
  });
  const rank = (d: HelpDoc) => {
    const r = FIRST_DOCS.indexOf(d.id.toUpperCase());
    return r < 0 ? FIRST_DOCS.length : r;
  };
  return docs.sort((a, b) => rank(a) - rank(b) || (rank(a) === FIRST_DOCS.length ? a.id.localeCompare(b.id) : 0));
}
