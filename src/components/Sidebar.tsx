import { PanelLeft, PanelLeftClose, Plus, Trash2 } from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';
import { useT } from '../i18n';
import type { Workflow } from '../lib/workflowGraph';
import { listWindow } from './listWindow';

export interface SidebarProps {
  collapsed: boolean;
  onToggle: () => void;
  workflows: Workflow[];
  activeId: string | null;
  onSelect: (id: string) => void;
  onNew: () => void;
  onDelete: (id: string) => void;
  onToggleSchedule: (id: string, enabled: boolean) => void;
  /** Chord text of a hotkey (the hotkey panel's formatter); without it the chord is not shown. */
  formatHotkey?: (hotkey: NonNullable<Workflow['hotkey']>) => string;
}

export function workflowSubtitle(w: Workflow, formatHotkey?: SidebarProps['formatHotkey']): string {
  let text = `${w.blocks.length} blocks`;
  if (w.schedule?.enabled) text += ` · ${w.schedule.cron}`;
  const hk = w.hotkey;
  if (hk?.enabled && (hk.key?.trim() || hk.code?.trim()) && formatHotkey) {
    const chord = formatHotkey(hk);
    if (chord) {
      text += ` · ${chord}`;
      if (hk.scope === 'global') text += ' 전역';
      else if (hk.appName) text += ` @${hk.appName}`;
    }
  }
  return text;
}

// Rows drawn beyond each edge of the view; the first guesses until the rows have been measured.
const OVERSCAN = 8;
const GUESSED_ROW_HEIGHT = 54;
const GUESSED_VIEW_HEIGHT = 800;

const iconButton =
  'flex h-8 w-8 items-center justify-center rounded-lg text-white/55 transition-colors hover:bg-white/[0.06] hover:text-white';

export default function Sidebar(p: SidebarProps) {
  const t = useT();
  const [confirmId, setConfirmId] = useState<string | null>(null);
  // Only the rows in view are drawn: a list of many thousand workflows would otherwise cost seconds and
  // hundreds of megabytes of page. Rows are of one height, measured from a drawn one; the row with its
  // delete confirmation open is taller by what that adds.
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewHeight, setViewHeight] = useState(GUESSED_VIEW_HEIGHT);
  const [rowHeight, setRowHeight] = useState(GUESSED_ROW_HEIGHT);
  const [confirmExtra, setConfirmExtra] = useState(0);

  const count = p.collapsed ? 0 : p.workflows.length;
  const confirmIndex = confirmId === null || count === 0 ? -1 : p.workflows.findIndex((w) => w.id === confirmId);
  const win = listWindow({ count, rowHeight, scrollTop, viewportHeight: viewHeight, overscan: OVERSCAN, tallIndex: confirmIndex, tallExtra: confirmExtra });

  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    setViewHeight(el.clientHeight || GUESSED_VIEW_HEIGHT);
    if (typeof ResizeObserver === 'undefined') return;
    const seen = new ResizeObserver(() => setViewHeight(el.clientHeight || GUESSED_VIEW_HEIGHT));
    seen.observe(el);
    return () => seen.disconnect();
  }, [p.collapsed]);

  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    let plain = 0;
    let tall = 0;
    for (const row of el.querySelectorAll<HTMLElement>('[data-row-index]')) {
      const h = row.getBoundingClientRect().height;
      if (Number(row.dataset.rowIndex) === confirmIndex) tall = h;
      else if (!plain) plain = h;
    }
    if (plain > 0 && plain !== rowHeight) setRowHeight(plain);
    const base = plain || rowHeight;
    if (tall > 0 && tall - base !== confirmExtra) setConfirmExtra(Math.max(0, tall - base));
  });

  if (p.collapsed) {
    return (
      <aside className="flex w-12 shrink-0 flex-col items-center gap-1 border-r border-white/[0.06] bg-[#161618] pt-2" data-testid="sidebar">
        <button type="button" className={iconButton} title={t('sidebar.expand')} onClick={p.onToggle}>
          <PanelLeft size={16} />
        </button>
        <button type="button" className={iconButton} title={t('app.newWorkflow')} onClick={p.onNew}>
          <Plus size={16} />
        </button>
      </aside>
    );
  }

  return (
    <aside className="flex w-56 shrink-0 flex-col border-r border-white/[0.06] bg-[#161618]" data-testid="sidebar">
      <div className="flex h-12 shrink-0 items-center justify-between pl-4 pr-2">
        <span className="text-[11px] font-semibold uppercase tracking-[0.18em] text-white/50">Larkspur</span>
        <button type="button" className={iconButton} title={t('sidebar.collapse')} onClick={p.onToggle}>
          <PanelLeftClose size={16} />
        </button>
      </div>
      <div className="px-3 pb-3">
        <button
          type="button"
          onClick={p.onNew}
          data-testid="sidebar-new"
          className="flex h-8 w-full items-center justify-center gap-1.5 rounded-lg bg-white/[0.07] text-xs font-medium text-[#f2f2f4] ring-1 ring-white/[0.08] transition-colors hover:bg-white/[0.11]"
        >
          <Plus size={14} />
          {t('app.newWorkflow')}
        </button>
      </div>
      <div
        ref={listRef}
        className="min-h-0 flex-1 overflow-y-auto px-2 pb-3"
        data-testid="workflow-list"
        onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
      >
        {p.workflows.length === 0 ? (
          <div className="px-2 py-6 text-center text-xs text-white/35">{t('sidebar.empty')}</div>
        ) : (
          <div style={{ paddingTop: win.before, paddingBottom: win.after }}>
            {p.workflows.slice(win.start, win.end).map((w, k) => {
              const active = w.id === p.activeId;
              const scheduleOn = !!w.schedule?.enabled;
              return (
                <div key={w.id} className="pb-0.5" data-row-index={win.start + k}>
                  <div
                    role="button"
                    tabIndex={0}
                    data-testid="workflow-row"
                    aria-current={active ? 'true' : undefined}
                    onClick={() => {
                      setConfirmId(null);
                      p.onSelect(w.id);
                    }}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') p.onSelect(w.id);
                    }}
                    className={`group flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-2 transition-colors ${
                      active ? 'bg-white/[0.09] ring-1 ring-white/[0.08]' : 'hover:bg-white/[0.04]'
                    }`}
                  >
                    <div className="min-w-0 flex-1">
                      <div className={`truncate text-[12.5px] font-medium ${active ? 'text-[#f2f2f4]' : 'text-white/75'}`}>{w.name}</div>
                      <div className="mt-0.5 truncate text-[10.5px] text-white/35">{workflowSubtitle(w, p.formatHotkey)}</div>
                    </div>
                    <button
                      type="button"
                      role="switch"
                      aria-checked={scheduleOn}
                      title={scheduleOn ? t('sidebar.scheduleOff') : t('sidebar.scheduleOn')}
                      onClick={(e) => {
                        e.stopPropagation();
                        p.onToggleSchedule(w.id, !scheduleOn);
                      }}
                      className={`relative h-4 w-7 shrink-0 rounded-full transition-colors ${scheduleOn ? 'bg-[#28c840]' : 'bg-white/15'}`}
                    >
                      <span className={`absolute top-0.5 h-3 w-3 rounded-full bg-white shadow transition-all ${scheduleOn ? 'left-3.5' : 'left-0.5'}`} />
                    </button>
                    <button
                      type="button"
                      title={t('sidebar.delete')}
                      onClick={(e) => {
                        e.stopPropagation();
                        setConfirmId(confirmId === w.id ? null : w.id);
                      }}
                      className="shrink-0 rounded-md p-1 text-white/30 opacity-0 transition-opacity hover:bg-white/[0.06] hover:text-[#ff6961] group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100"
                    >
                      <Trash2 size={13} />
                    </button>
                  </div>
                  {confirmId === w.id && (
                    <div className="mx-1 mt-1 rounded-lg bg-[#ff6961]/[0.08] p-2 ring-1 ring-[#ff6961]/20" data-testid="delete-confirm">
                      <div className="mb-2 text-[11.5px] text-white/80">{t('sidebar.deleteConfirm')}</div>
                      <div className="flex justify-end gap-1.5">
                        <button type="button" onClick={() => setConfirmId(null)} className="h-6 rounded-md px-2.5 text-[11px] text-white/70 hover:bg-white/[0.06]">
                          {t('sidebar.cancel')}
                        </button>
                        <button
                          type="button"
                          onClick={() => {
                            setConfirmId(null);
                            p.onDelete(w.id);
                          }}
                          className="h-6 rounded-md bg-[#ff6961] px-2.5 text-[11px] font-medium text-white hover:bg-[#ff7b74]"
                        >
                          {t('sidebar.delete')}
                        </button>
                      </div>
                    </div>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </div>
    </aside>
  );
}
