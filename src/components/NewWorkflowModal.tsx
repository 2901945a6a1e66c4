import { FilePlus2, Sparkles, X } from 'lucide-react';
import { PRESETS, type WorkflowPreset } from '../lib/presets';

export interface NewWorkflowModalProps {
  open: boolean;
  onClose: () => void;
  onBlank: () => void;
  onPreset: (preset: WorkflowPreset) => void;
  presets?: WorkflowPreset[];
}

export default function NewWorkflowModal({ open, onClose, onBlank, onPreset, presets = PRESETS }: NewWorkflowModalProps) {
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center p-6" role="dialog" aria-modal="true" data-testid="new-workflow-modal">
      <div className="absolute inset-0 bg-black/60 backdrop-blur-sm" data-testid="new-workflow-backdrop" onClick={onClose} />
      <div className="relative w-full max-w-[448px] overflow-hidden rounded-2xl bg-[#1a1a1d] shadow-2xl ring-1 ring-white/10">
        <div className="flex h-12 items-center border-b border-white/[0.06] px-4">
          <span className="text-[13px] font-semibold text-[#f2f2f4]">새 워크플로우</span>
          <button type="button" onClick={onClose} aria-label="close" className="ml-auto rounded-md p-1.5 text-white/50 hover:bg-white/5 hover:text-white">
            <X size={16} />
          </button>
        </div>
        <div className="space-y-4 p-4">
          <button
            type="button"
            onClick={onBlank}
            data-testid="new-blank"
            className="flex w-full items-center gap-3 rounded-xl bg-white/[0.04] p-4 text-left ring-1 ring-white/[0.08] transition-colors hover:bg-white/[0.07]"
          >
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-[#64d2ff]/15 text-[#64d2ff]">
              <FilePlus2 size={18} />
            </span>
            <span>
              <span className="block text-[13px] font-semibold text-[#f2f2f4]">빈 워크플로우</span>
              <span className="block text-[11.5px] text-white/45">블록을 직접 추가해 처음부터 만듭니다</span>
            </span>
          </button>
          <div>
            <div className="mb-2 px-1 text-[10.5px] font-semibold uppercase tracking-[0.14em] text-white/40">프리셋</div>
            <div className="space-y-1.5">
              {presets.map((p) => (
                <button
                  key={p.name}
                  type="button"
                  onClick={() => onPreset(p)}
                  className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left ring-1 ring-white/[0.06] transition-colors hover:bg-white/[0.05]"
                >
                  <Sparkles size={15} className="shrink-0 text-[#ffbd2e]" />
                  <span className="min-w-0">
                    <span className="block truncate text-[12.5px] font-medium text-[#e8e8ec]">{p.name}</span>
                    <span className="block truncate text-[11px] text-white/40">{p.description}</span>
                  </span>
                </button>
              ))}
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
