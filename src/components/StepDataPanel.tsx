// Upstream step outputs as chips that insert {{ }} expressions into the focused field.
import { useEffect, useMemo, useState } from 'react';
import { ChevronDown, ChevronRight, Database, GripVertical, Sparkles } from 'lucide-react';
import { getBlock, outputSchemaOf } from '../blocks/registry';
import { previousBodyExpression } from '../lib/stepSchemas';
import { buildStepDataModel, type ChipNode, type StepCard } from '../lib/stepDataModel';
import { setExprDragData } from '../lib/exprMime';
import type { WorkflowBlock, WorkflowEdge } from '../lib/workflowGraph';
import { holdExprFocus, useExprInsert } from '../fields/ExprInsertContext';

export interface StepDataPanelProps {
  blocks: WorkflowBlock[];
  edges?: WorkflowEdge[];
  activeBlockId: string | null;
  disabled?: boolean;
  embedded?: boolean;
}

function useInsertOrCopy(disabled: boolean) {
  const { insertExpr } = useExprInsert();
  // the press keeps the field registered; the insert happens on click, so a drag does not insert twice
  return {
    onPointerDown: () => holdExprFocus(),
    insert: (expr: string) => {
      if (disabled) return;
      if (!insertExpr(expr)) navigator.clipboard?.writeText(expr).catch(() => {});
    },
  };
}

function Chip({ node, disabled, dashed }: { node: ChipNode; disabled: boolean; dashed: boolean }) {
  const { onPointerDown, insert } = useInsertOrCopy(disabled);
  const expr = node.expr!;
  return (
    <button
      type="button"
      className="expr-chip inline-flex max-w-full shrink-0 items-center gap-0.5 rounded-md px-1.5 py-0.5 font-mono text-[10px] disabled:opacity-50"
      style={
        dashed
          ? { border: '1px dashed rgba(255,255,255,0.22)', color: '#8e8e93' }
          : { border: '1px solid rgba(100,210,255,0.35)', background: 'rgba(100,210,255,0.08)', color: '#64d2ff' }
      }
      title={node.preview ? `${expr}\n${node.preview}` : expr}
      data-expr={expr}
      disabled={disabled}
      draggable={!disabled}
      onPointerDown={onPointerDown}
      onClick={() => insert(expr)}
      onDragStart={(e) => setExprDragData(e, expr)}
    >
      <GripVertical size={10} className="shrink-0 opacity-60" />
      <span className="truncate">{node.label}</span>
    </button>
  );
}

function Tree({ nodes, disabled, dashed }: { nodes: ChipNode[]; disabled: boolean; dashed: boolean }) {
  return (
    <div className="flex flex-col gap-1">
      {nodes.map((n, i) =>
        n.expr == null ? (
          <div key={`${n.path}-${i}`} className="pl-1 text-[10px] text-[#8e8e93]">
            {n.label}
          </div>
        ) : (
          <div key={`${n.path}-${i}`} className="min-w-0">
            <div className="flex min-w-0 items-center gap-1.5">
              <Chip node={n} disabled={disabled} dashed={dashed} />
              {n.preview && <span className="min-w-0 truncate text-[10px] text-[#8e8e93]">{n.preview}</span>}
            </div>
            {n.children.length > 0 && (
              <div className="ml-2 mt-1 border-l border-white/10 pl-2">
                <Tree nodes={n.children} disabled={disabled} dashed={dashed} />
              </div>
            )}
          </div>
        ),
      )}
    </div>
  );
}

function cardTitle(b: WorkflowBlock): string {
  return b.title || getBlock(b.type)?.meta.label || b.type;
}

function Card({ card, open, onToggle, disabled }: { card: StepCard; open: boolean; onToggle: () => void; disabled: boolean }) {
  return (
    <div className="step-card rounded-lg bg-white/[0.03] ring-1 ring-white/8" data-block-id={card.block.id}>
      <button type="button" className="flex w-full items-center gap-1.5 px-2 py-1.5 text-left" onClick={onToggle} aria-expanded={open}>
        {open ? <ChevronDown size={12} className="shrink-0 text-[#8e8e93]" /> : <ChevronRight size={12} className="shrink-0 text-[#8e8e93]" />}
        <span className="min-w-0 flex-1 truncate text-[11px] text-[#f2f2f4]">{cardTitle(card.block)}</span>
        <span className="shrink-0 rounded bg-white/5 px-1 font-mono text-[9px] text-[#c7c7cc]">{card.tag}</span>
        <span className="shrink-0 text-[9px] font-semibold" style={{ color: card.state === 'ok' ? '#28c840' : '#8e8e93' }}>
          {card.state}
        </span>
      </button>
      {open && (
        <div className="px-2 pb-2">
          {card.titleHint && (
            <div className="mb-1 text-[10px] text-[#8e8e93]">
              칩 → <code className="font-mono text-[#c7c7cc]">{card.titleHint}</code>
            </div>
          )}
          {card.state === 'schema' && <div className="mb-1 text-[10px] text-[#8e8e93]">미실행 · 예상 키 (테스트 후 값이 채워집니다)</div>}
          <Tree nodes={card.nodes} disabled={disabled} dashed={card.state === 'schema'} />
        </div>
      )}
    </div>
  );
}

export function StepDataPanel({ blocks, edges = [], activeBlockId, disabled = false, embedded = false }: StepDataPanelProps) {
  const model = useMemo(() => buildStepDataModel(blocks, edges, activeBlockId, outputSchemaOf), [blocks, edges, activeBlockId]);
  const { focusedId } = useExprInsert();
  const [openState, setOpenState] = useState<Map<string, boolean>>(() => new Map());
  const cards = model.status === 'ok' ? model.cards : [];
  const upstreamKey = cards.map((c) => c.block.id).join('\n');

  useEffect(() => {
    setOpenState((prev) => {
      const next = new Map(prev);
      let opened = 0;
      for (const c of cards) {
        if (opened >= 3) break;
        if (next.has(c.block.id)) continue;
        next.set(c.block.id, true);
        opened++;
      }
      return opened ? next : prev;
    });
    // runs when the block or the upstream list changes, not on every output update
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeBlockId, upstreamKey]);

  const body = useInsertOrCopy(disabled);
  const width = embedded ? 288 : 256;

  return (
    <aside className="step-data-panel flex h-full shrink-0 flex-col border-l border-white/8 bg-[#161618]" style={{ width }}>
      <div className="flex h-9 shrink-0 items-center gap-1.5 border-b border-white/8 px-3 text-[11px] font-semibold text-[#f2f2f4]">
        <Database size={13} className="text-[#64d2ff]" />
        스텝 데이터
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-2.5 text-[11px]">
        {model.status === 'noActive' && <p className="text-[#8e8e93]">노드를 열면 상류(연결된 이전) 스텝의 output이 여기에 표시됩니다.</p>}
        {model.status === 'noUpstream' && <p className="text-[#8e8e93]">연결된 이전 노드가 없습니다. 캔버스에서 핸들로 연결하세요.</p>}
        {model.status === 'ok' && (
          <div className="flex flex-col gap-2">
            <p className="text-[10px] text-[#8e8e93]">
              상류 노드 JSON · 칩 클릭/드래그
              {focusedId == null && <span style={{ color: '#ffd60a' }}> · 필드를 먼저 포커스하세요</span>}
            </p>
            <button
              type="button"
              className="flex items-center justify-center gap-1.5 rounded-lg bg-white/5 px-2 py-1.5 text-[11px] text-[#f2f2f4] ring-1 ring-white/8 hover:bg-white/10 disabled:opacity-50"
              title="{{ $json.text || $json.html || … }}"
              disabled={disabled || model.primaryId == null}
              onPointerDown={body.onPointerDown}
              onClick={() => body.insert(previousBodyExpression)}
            >
              <Sparkles size={12} className="text-[#ffd60a]" />
              직전 output 통째로 넣기
            </button>
            {cards.map((c) => {
              const open = openState.get(c.block.id) ?? c.isDirectParent;
              return (
                <Card
                  key={c.block.id}
                  card={c}
                  open={open}
                  disabled={disabled}
                  onToggle={() => setOpenState((prev) => new Map(prev).set(c.block.id, !open))}
                />
              );
            })}
          </div>
        )}
      </div>
    </aside>
  );
}

export default StepDataPanel;
