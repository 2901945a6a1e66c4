// The frame the list dialogs share (favourites, prompt documents): a header, a list on the left and
// the chosen entry on the right. The favourite chooser uses the header alone.
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { dialogText as t } from '../i18n/dialogs';

export function DialogHeader(p: {
  icon: ReactNode;
  title: string;
  subtitle: string;
  closeTitle: string;
  closeTestId?: string;
  onClose: () => void;
  children?: ReactNode;
}) {
  return (
    <header className="flex shrink-0 items-center gap-3 border-b border-white/8 px-4 py-3">
      {p.icon}
      <div className="min-w-0 flex-1">
        <div className="text-sm font-semibold">{p.title}</div>
        <div className="truncate text-[10px] text-[#8e8e93]">{p.subtitle}</div>
      </div>
      {p.children}
      <button
        type="button"
        title={p.closeTitle}
        data-testid={p.closeTestId}
        className="flex h-8 w-8 items-center justify-center rounded-lg text-[#c7c7cc] hover:bg-white/10"
        onClick={p.onClose}
      >
        <X size={16} />
      </button>
    </header>
  );
}

export function ListDialog(p: {
  testId: string;
  listTestId: string;
  icon: ReactNode;
  title: string;
  subtitle: string;
  /** Buttons in the header, before the close button. */
  actions: ReactNode;
  onClose: () => void;
  list: ReactNode;
  children: ReactNode;
}) {
  return createPortal(
    <div className="fixed inset-0 z-[70] flex items-center justify-center p-6" role="dialog" aria-modal="true" data-testid={p.testId}>
      <button type="button" aria-label={t('lists.close')} className="absolute inset-0 cursor-default bg-black/60" onClick={p.onClose} />
      <div
        className="relative flex w-full max-w-[768px] flex-col overflow-hidden rounded-2xl bg-[#1c1c1e] text-[#f2f2f4] shadow-2xl ring-1 ring-white/10"
        style={{ height: 'min(560px, 85vh)' }}
      >
        <DialogHeader icon={p.icon} title={p.title} subtitle={p.subtitle} closeTitle={t('lists.close')} onClose={p.onClose}>
          {p.actions}
        </DialogHeader>
        <div className="flex min-h-0 flex-1">
          <div className="flex w-[42%] shrink-0 flex-col gap-2 overflow-y-auto border-r border-white/8 p-3" data-testid={p.listTestId}>
            {p.list}
          </div>
          <div className="min-w-0 flex-1 overflow-y-auto p-4">{p.children}</div>
        </div>
      </div>
    </div>,
    document.body,
  );
}

/** One entry of the list; `selectedRing` is the dialog's accent ring class for the chosen one. */
export function ListDialogRow(p: { selected: boolean; selectedRing: string; onSelect: () => void; data: Record<`data-${string}`, string>; children: ReactNode }) {
  return (
    <div
      {...p.data}
      onClick={p.onSelect}
      className={
        'cursor-pointer rounded-xl p-2.5 ring-1 transition-colors ' +
        (p.selected ? 'bg-white/[0.07] ' + p.selectedRing : 'bg-white/[0.03] ring-white/[0.06] hover:bg-white/[0.06]')
      }
    >
      {p.children}
    </div>
  );
}
