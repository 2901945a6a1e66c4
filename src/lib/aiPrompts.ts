// The AI prompt documents, kept in local storage, with the seed documents merged in once.
import { AFFILIATE_PROMPT_SEEDS } from './affiliatePromptSeeds';
import { newestFirst, randomId, readStoredArray, removeItem, UNTITLED, upsertItem, writeStoredArray } from './favorites';

export const PROMPTS_KEY = 'brackwater-ai-prompts';
export const PROMPT_SEEDS_FLAG_KEY = 'brackwater-ai-prompts-affiliate-seeds-v1';

export interface AiPromptDoc {
  id: string;
  title: string;
  content: string;
  updatedAt: number;
}

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

export function normalizePrompt(o: Record<string, unknown>, now = Date.now()): AiPromptDoc {
  return {
    id: text(o.id) || randomId('p_'),
    title: text(o.title) || UNTITLED,
    content: text(o.content),
    updatedAt: typeof o.updatedAt === 'number' && Number.isFinite(o.updatedAt) ? o.updatedAt : now,
  };
}

/** The stored documents, newest first, without the seed merge. */
export function readPrompts(): AiPromptDoc[] {
  const now = Date.now();
  return newestFirst(readStoredArray(PROMPTS_KEY).map((o) => normalizePrompt(o, now)));
}

export function savePrompts(list: AiPromptDoc[]): void {
  writeStoredArray(PROMPTS_KEY, list);
}

function readFlag(): string | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage.getItem(PROMPT_SEEDS_FLAG_KEY);
  } catch {
    return null;
  }
}

function writeFlag(): void {
  try {
    if (typeof localStorage !== 'undefined') localStorage.setItem(PROMPT_SEEDS_FLAG_KEY, '1');
  } catch {
    // Unwritable storage: the seeds are offered again next time, which loses nothing.
  }
}

/**
 * The documents. The seeds are merged in only until the flag says they were: after that a seed the
 * user deleted stays deleted, and an edited one keeps the user's text.
 */
export function loadPrompts(): AiPromptDoc[] {
  const list = readPrompts();
  if (readFlag() === '1') return list;
  const now = Date.now();
  const have = new Set(list.map((d) => d.id));
  const missing = AFFILIATE_PROMPT_SEEDS.filter((s) => !have.has(s.id)).map((s) => ({ ...s, updatedAt: now }));
  const merged = missing.length ? newestFirst([...list, ...missing]) : list;
  savePrompts(merged);
  writeFlag();
  return merged;
}

export function newPrompt(title = '새 프롬프트', content = '# 새 프롬프트\n\n'): AiPromptDoc {
  return { id: randomId('p_'), title, content, updatedAt: Date.now() };
}

export const upsertPrompt = (list: AiPromptDoc[], doc: AiPromptDoc) => upsertItem(list, doc);
export const removePrompt = (list: AiPromptDoc[], id: string) => removeItem(list, id);

/** A card's one-line excerpt of a document. */
export function promptExcerpt(content: string): string {
  const flat = content.replace(/[#*`\r\n]/g, ' ').trim();
  return flat ? [...flat].slice(0, 60).join('') : '(빈 문서)';
}
