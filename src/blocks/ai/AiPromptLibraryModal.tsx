// The prompt documents: a list on the left, the rendered document or its editor on the right.
import { Eye, FileText } from 'lucide-react';
import { useEffect, useState } from 'react';
import { dialogText as t } from '../../i18n/dialogs';
import { loadPrompts, newPrompt, promptExcerpt, removePrompt, savePrompts, upsertPrompt, type AiPromptDoc } from '../../lib/aiPrompts';
import { UNTITLED } from '../../lib/favorites';
import { ListDialog, ListDialogRow } from '../../fields/ListDialog';
import MarkdownPreview from './MarkdownPreview';
import { GHOST_BUTTON, ListRowActions, SMALL_BUTTON } from '../../fields/ListRowActions';


const INPUT =
  'w-full h-8 px-2.5 rounded-lg text-xs bg-[#1a1a1d] ring-1 ring-white/8 text-[#f2f2f4] focus:outline-none focus:ring-white/20';
const SMALL = SMALL_BUTTON;
const GHOST = GHOST_BUTTON;
const PICK = SMALL + ' bg-[#64d2ff]/15 text-[#64d2ff] hover:bg-[#64d2ff]/25';

export interface AiPromptLibraryModalProps {
  open: boolean;
  onClose: () => void;
  onSelect: (content: string) => void;
}

export default function AiPromptLibraryModal({ open, onClose, onSelect }: AiPromptLibraryModalProps) {
  const [docs, setDocs] = useState<AiPromptDoc[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [title, setTitle] = useState('');
  const [content, setContent] = useState('');
  const [confirmId, setConfirmId] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    const list = loadPrompts();
    setDocs(list);
    setSelectedId(list[0]?.id ?? null);
    setEditing(false);
    setConfirmId(null);
  }, [open]);

  if (!open) return null;

  const selected = docs.find((d) => d.id === selectedId) ?? null;
  const commit = (next: AiPromptDoc[]) => {
    savePrompts(next);
    setDocs(next);
  };
  const startEdit = (doc: AiPromptDoc) => {
    setSelectedId(doc.id);
    setTitle(doc.title);
    setContent(doc.content);
    setEditing(true);
  };
  const add = () => {
    const doc = newPrompt();
    commit(upsertPrompt(docs, doc));
    setConfirmId(null);
    startEdit(doc);
  };
  const save = () => {
    if (!selected) return;
    commit(upsertPrompt(docs, { ...selected, title: title.trim() || UNTITLED, content }));
    setEditing(false);
  };
  const remove = (id: string) => {
    const next = removePrompt(docs, id);
    commit(next);
    setConfirmId(null);
    if (id === selectedId) {
      setSelectedId(next[0]?.id ?? null);
      setEditing(false);
    }
  };

  const right = !selected ? (
    <div className="text-xs text-[#8e8e93]">{t('prompts.selectDoc')}</div>
  ) : editing ? (
    <div className="flex h-full flex-col gap-2" data-testid="prompt-editor">
      <div className="flex gap-2">
        <input className={INPUT} value={title} placeholder={t('prompts.titlePlaceholder')} onChange={(e) => setTitle(e.target.value)} data-testid="prompt-title" />
        <button type="button" className={SMALL + ' h-8 shrink-0 bg-[#64d2ff] text-[#1c1c1e] hover:bg-[#8adfff]'} onClick={save}>
          {t('lists.save')}
        </button>
        <button
          type="button"
          className={GHOST + ' h-8 shrink-0'}
          onClick={() => {
            setTitle(selected.title);
            setContent(selected.content);
            setEditing(false);
          }}
        >
          {t('lists.cancel')}
        </button>
      </div>
      <textarea
        className="min-h-0 w-full flex-1 resize-none rounded-lg bg-[#1a1a1d] p-2.5 font-mono text-xs leading-relaxed text-[#f2f2f4] ring-1 ring-white/8 focus:outline-none focus:ring-white/20"
        spellCheck={false}
        value={content}
        placeholder={t('prompts.contentPlaceholder')}
        onChange={(e) => setContent(e.target.value)}
        data-testid="prompt-content"
      />
    </div>
  ) : (
    <div className="flex flex-col gap-3" data-testid="prompt-details">
      <div className="flex items-center gap-2">
        <Eye size={14} className="shrink-0 text-[#8e8e93]" />
        <span className="min-w-0 flex-1 truncate text-sm font-semibold">{selected.title}</span>
        <button type="button" className={GHOST} onClick={() => startEdit(selected)}>
          {t('lists.edit')}
        </button>
        <button type="button" className={PICK} onClick={() => onSelect(selected.content)}>
          {t('prompts.select')}
        </button>
      </div>
      <MarkdownPreview md={selected.content} />
    </div>
  );

  return (
    <ListDialog
      testId="prompt-library"
      listTestId="prompt-list"
      icon={<FileText size={16} className="shrink-0 text-[#64d2ff]" />}
      title={t('prompts.title')}
      subtitle={t('prompts.subtitle')}
      actions={
        <button type="button" className={PICK} onClick={add} data-testid="prompt-add">
          {t('prompts.add')}
        </button>
      }
      onClose={onClose}
      list={
        docs.length === 0 ? (
          <div className="p-2 text-xs leading-relaxed text-[#8e8e93]">
            {t('prompts.empty')}
            <br />
            {t('prompts.emptyHint')}
          </div>
        ) : (
          docs.map((d) => (
            <ListDialogRow
              key={d.id}
              data={{ 'data-prompt-id': d.id }}
              selected={d.id === selectedId}
              selectedRing="ring-[#64d2ff]/40"
              onSelect={() => {
                setSelectedId(d.id);
                setEditing(false);
              }}
            >
              <div className="truncate text-xs font-medium">{d.title}</div>
              <div className="mt-0.5 truncate text-[10px] text-[#8e8e93]">{promptExcerpt(d.content)}</div>
              <ListRowActions
                confirming={confirmId === d.id}
                onEdit={() => startEdit(d)}
                onAskDelete={() => setConfirmId(d.id)}
                onDelete={() => remove(d.id)}
                onCancel={() => setConfirmId(null)}
              >
                <button type="button" className={PICK} onClick={() => onSelect(d.content)}>
                  {t('prompts.select')}
                </button>
              </ListRowActions>
            </ListDialogRow>
          ))
        )
      }
    >
      {right}
    </ListDialog>
  );
}
