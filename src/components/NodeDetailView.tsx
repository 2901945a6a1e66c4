// The block editor dialog: title, the type's own fields, Test, last error or output, and step data.
import { Loader2, Monitor, Play, Trash2, X } from 'lucide-react';
import { getBlock } from '../blocks/registry';
import type { InstalledApp } from '../lib/installedApp';
import type { WorkflowBlock, WorkflowEdge } from '../lib/workflowGraph';
import { ExprInsertProvider } from '../fields/ExprInsertContext';
import { StepDataPanel } from './StepDataPanel';

export interface NodeDetailViewProps {
  block: WorkflowBlock;
  blocks: WorkflowBlock[];
  edges: WorkflowEdge[];
  installedApps: InstalledApp[];
  busy: boolean;
  testing: boolean;
  onClose: () => void;
  onChange: (patch: Partial<WorkflowBlock>) => void;
  onTest: () => void;
  onDelete: () => void;
  onAppsUpdate: (path: string, iconDataUrl: string) => void;
  onStartCapture: () => void;
}

export function NodeDetailView(props: NodeDetailViewProps) {
  const { block, busy, testing } = props;
  const module = getBlock(block.type);
  const Icon = module?.icon ?? Monitor;
  const label = module?.meta.label ?? block.type;
  const Fields = module?.Fields;

  return (
    <div className="node-detail fixed inset-0 z-50 flex items-center justify-center p-6" role="dialog" aria-modal="true">
      <button type="button" aria-label="닫기" className="absolute inset-0 cursor-default bg-black/65" onClick={props.onClose} />
      <div
        className="relative flex w-full flex-col overflow-hidden rounded-2xl bg-[#1c1c1e] text-[#f2f2f4] shadow-2xl ring-1 ring-white/10"
        style={{ maxWidth: 896, height: 'min(640px, 90vh)' }}
      >
        <header className="flex shrink-0 items-center gap-3 border-b border-white/8 px-4 py-3">
          <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-white/5">
            <Icon size={18} className="text-[#c7c7cc]" />
          </div>
          <div className="min-w-0 flex-1">
            <input
              className="node-title w-full bg-transparent text-sm font-semibold text-[#f2f2f4] focus:outline-none disabled:opacity-50"
              value={block.title}
              disabled={busy}
              onChange={(e) => props.onChange({ title: e.target.value })}
            />
            <div className="truncate text-[10px] text-[#8e8e93]">{label}</div>
          </div>
          <button
            type="button"
            className="flex h-8 items-center gap-1.5 rounded-lg bg-[#64d2ff]/15 px-3 text-xs font-medium text-[#64d2ff] hover:bg-[#64d2ff]/25 disabled:opacity-50"
            disabled={busy}
            onClick={props.onTest}
          >
            {testing ? <Loader2 size={13} className="animate-spin" /> : <Play size={13} />}
            테스트
          </button>
          <button
            type="button"
            title="노드 삭제"
            className="flex h-8 w-8 items-center justify-center rounded-lg text-[#ff6961] hover:bg-[#ff6961]/15 disabled:opacity-50"
            disabled={busy}
            onClick={props.onDelete}
          >
            <Trash2 size={15} />
          </button>
          <button
            type="button"
            title="닫기"
            className="node-close flex h-8 w-8 items-center justify-center rounded-lg text-[#c7c7cc] hover:bg-white/10"
            onClick={props.onClose}
          >
            <X size={16} />
          </button>
        </header>
        <ExprInsertProvider>
          <div className="flex min-h-0 flex-1">
            <div className="min-w-0 flex-1 overflow-y-auto p-4">
              {Fields ? (
                <Fields
                  value={block.value}
                  disabled={busy}
                  onChange={(value) => props.onChange({ value, lastError: null, lastOutput: null })}
                  deps={{
                    installedApps: props.installedApps,
                    onAppsUpdate: props.onAppsUpdate,
                    onStartCapture: props.onStartCapture,
                    workflowBlocks: props.blocks,
                    currentBlockId: block.id,
                    lastOutput: block.lastOutput,
                  }}
                />
              ) : (
                <p className="text-xs text-[#ff6961]">미등록 블록: {block.type}</p>
              )}
              {block.lastError ? (
                <div className="mt-4 rounded-lg bg-[#ff6961]/10 p-3 ring-1 ring-[#ff6961]/30">
                  <div className="mb-1 text-[11px] font-semibold text-[#ff6961]">블록 오류</div>
                  <div className="whitespace-pre-wrap break-words text-xs text-[#ffb3ae]">{block.lastError}</div>
                </div>
              ) : block.lastOutput ? (
                <div className="mt-4 rounded-lg bg-white/[0.04] p-3 ring-1 ring-white/8">
                  <div className="mb-1 text-[11px] font-semibold text-[#c7c7cc]">Output</div>
                  <pre className="overflow-auto whitespace-pre-wrap break-words font-mono text-[11px] text-[#e5e5ea]" style={{ maxHeight: 160 }}>
                    {block.lastOutput}
                  </pre>
                </div>
              ) : null}
            </div>
            <StepDataPanel blocks={props.blocks} edges={props.edges} activeBlockId={block.id} disabled={busy} embedded />
          </div>
        </ExprInsertProvider>
      </div>
    </div>
  );
}

export default NodeDetailView;
