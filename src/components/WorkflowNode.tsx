// The one node type of the canvas: a block with its icon, title, status and handles.
import { memo, type CSSProperties } from 'react';
import { Handle, Position, type NodeProps } from '@xyflow/react';
import { Monitor } from 'lucide-react';
import { getBlock } from '../blocks/registry';
import type { WorkflowCanvasNode } from '../lib/canvasGraph';
import { HANDLE_COLORS, textWidthUnits } from '../lib/canvasGraph';

const HANDLE_STYLE: CSSProperties = { width: 10, height: 10, border: '2px solid #222226' };


// Short texts skip the clipping that the ellipsis needs: hundreds of clipped nodes make every frame of a
// pan slower. A text that might not fit is clipped and ends with an ellipsis.
function fitClass(text: string, maxUnits: number): string {
  return textWidthUnits(text) > maxUnits ? 'truncate' : 'whitespace-nowrap';
}

export function nodeOutline(data: { isRunning: boolean; lastError: string | null }, selected: boolean): CSSProperties {
  if (data.isRunning) return { outline: '2px solid #64d2ff', boxShadow: '0 0 14px rgba(100, 210, 255, 0.45)' };
  if (data.lastError) return { outline: '2px solid #ff6961' };
  if (selected) return { outline: '2px solid rgba(100, 210, 255, 0.6)' };
  return { outline: '1px solid rgba(255, 255, 255, 0.12)' };
}

function WorkflowNodeView({ data, selected }: NodeProps<WorkflowCanvasNode>) {
  const module = getBlock(data.blockType);
  const Icon = module?.icon ?? Monitor;
  const label = module?.meta.label ?? data.blockType;
  const isIf = data.blockType === 'if';
  const status = data.lastError ? 'err' : data.hasRun ? 'ok' : null;

  return (
    <div
      className="workflow-node relative rounded-xl bg-[#222226] text-[#f2f2f4]"
      style={{ minWidth: 148, maxWidth: 180, ...nodeOutline(data, !!selected) }}
      data-running={data.isRunning ? 'true' : undefined}
    >
      <Handle type="target" position={Position.Left} style={{ ...HANDLE_STYLE, background: '#8e8e93' }} />
      <div className="flex items-center gap-2 px-2 py-2">
        <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-white/5">
          <Icon size={16} className="text-[#c7c7cc]" />
        </div>
        <div className="min-w-0 flex-1">
          <div className={`${fitClass(label, 16)} text-[9px] text-[#8e8e93]`}>{label}</div>
          <div className={`${fitClass(data.title, 12)} text-[11px] font-medium`}>{data.title}</div>
        </div>
        {status && (
          <span className="shrink-0 text-[9px] font-semibold" style={{ color: status === 'ok' ? '#28c840' : '#ff6961' }}>
            {status}
          </span>
        )}
      </div>
      {isIf ? (
        <div className="pb-1">
          {(['true', 'false'] as const).map((h) => (
            <div key={h} className="relative flex h-5 items-center justify-end pr-3 text-[9px] font-semibold" style={{ color: HANDLE_COLORS[h] }}>
              {h}
              <Handle
                id={h}
                type="source"
                position={Position.Right}
                style={{ ...HANDLE_STYLE, background: HANDLE_COLORS[h], top: '50%' }}
              />
            </div>
          ))}
        </div>
      ) : (
        <Handle type="source" position={Position.Right} style={{ ...HANDLE_STYLE, background: '#64d2ff' }} />
      )}
    </div>
  );
}

export const WorkflowNode = memo(WorkflowNodeView);
export default WorkflowNode;
