// The one node type of the canvas: a block with its icon, title, status and handles.
import { memo, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { Handle, Position, type NodeProps } from '@xyflow/react';
import { Monitor } from 'lucide-react';
import { getBlock, MODULES, outputHandlesOf, type BlockIcon } from '../blocks/registry';
import type { WorkflowCanvasNode } from '../lib/canvasGraph';
import { edgeColor, HANDLE_COLORS, textWidthUnits } from '../lib/canvasGraph';

const HANDLE_STYLE: CSSProperties = { width: 10, height: 10, border: '2px solid #222226' };
const TARGET_HANDLE_STYLE: CSSProperties = { ...HANDLE_STYLE, background: '#8e8e93' };
const SOURCE_HANDLE_STYLE: CSSProperties = { ...HANDLE_STYLE, background: '#64d2ff' };
// A named output has the colour of its edges (edgeColor); one style object per colour.
const BRANCH_HANDLE_STYLES = new Map<string, CSSProperties>(
  Object.values(HANDLE_COLORS).map((c) => [c, { ...HANDLE_STYLE, background: c, top: '50%' }]),
);
const BRANCH_ROW_STYLES = new Map<string, CSSProperties>(Object.values(HANDLE_COLORS).map((c) => [c, { color: c }]));
const ICON_COLOR = '#c7c7cc';

/**
 * Each block type's icon as an image. An inline SVG icon scales its 24-unit drawing to 16 pixels, and
 * every such scale is one more piece for the browser to sort into layers on each frame of a pan; an image
 * is drawn whole. The icons are drawn once, when the canvas loads, into a root of their own.
 */
function iconImages(icons: readonly BlockIcon[]): Map<BlockIcon, string> {
  const out = new Map<BlockIcon, string>();
  if (typeof document === 'undefined') return out;
  const host = document.createElement('div');
  const root = createRoot(host);
  flushSync(() => root.render(icons.map((Icon, i) => <Icon key={i} size={16} />)));
  icons.forEach((icon, i) => {
    const svg = host.children[i];
    if (!svg || svg.tagName.toLowerCase() !== 'svg') return;
    svg.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
    out.set(icon, `data:image/svg+xml,${encodeURIComponent(svg.outerHTML.replaceAll('currentColor', ICON_COLOR))}`);
  });
  root.unmount();
  return out;
}
const ICON_IMAGES = iconImages([...new Set([Monitor, ...MODULES.map((m) => m.icon)])]);

function BlockIconView({ icon: Icon }: { icon: BlockIcon }) {
  const src = ICON_IMAGES.get(Icon);
  return src ? <img src={src} width={16} height={16} alt="" draggable={false} /> : <Icon size={16} className="text-[#c7c7cc]" />;
}


// Short texts skip the clipping that the ellipsis needs: hundreds of clipped nodes make every frame of a
// pan slower. A text that might not fit is clipped and ends with an ellipsis.
function fitClass(text: string, maxUnits: number): string {
  return textWidthUnits(text) > maxUnits ? 'truncate' : 'whitespace-nowrap';
}

/**
 * The title's class: short by the count of its characters, it is still clipped with an ellipsis when its
 * drawn width does not fit (wide glyphs count no more than narrow ones in that count).
 */
function useTitleFit(title: string, status: string | null) {
  const ref = useRef<HTMLDivElement>(null);
  const byCount = fitClass(title, 12);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (byCount === 'truncate' || !el) return;
    setOverflows(el.scrollWidth > el.clientWidth);
  }, [title, byCount, status]); // the status mark takes room from the title
  return { ref, className: byCount === 'truncate' || overflows ? 'truncate' : byCount };
}

const NODE_BOX: CSSProperties = { minWidth: 148, maxWidth: 180 };
const NODE_STYLES = {
  running: { ...NODE_BOX, outline: '2px solid #64d2ff', boxShadow: '0 0 14px rgba(100, 210, 255, 0.45)' },
  error: { ...NODE_BOX, outline: '2px solid #ff6961' },
  selected: { ...NODE_BOX, outline: '2px solid rgba(100, 210, 255, 0.6)' },
  plain: { ...NODE_BOX, outline: '1px solid rgba(255, 255, 255, 0.12)' },
} satisfies Record<string, CSSProperties>;

/** The block's box and outline: running, failed, selected or plain, in that order. */
export function nodeStyle(data: { isRunning: boolean; lastError: string | null }, selected: boolean): CSSProperties {
  if (data.isRunning) return NODE_STYLES.running;
  if (data.lastError) return NODE_STYLES.error;
  if (selected) return NODE_STYLES.selected;
  return NODE_STYLES.plain;
}

function WorkflowNodeView({ data, selected }: NodeProps<WorkflowCanvasNode>) {
  const module = getBlock(data.blockType);
  const Icon = module?.icon ?? Monitor;
  const label = module?.meta.label ?? data.blockType;
  const outputs = outputHandlesOf(data.blockType);
  const status = data.lastError ? 'err' : data.hasRun ? 'ok' : null;
  const titleFit = useTitleFit(data.title, status);

  return (
    <div
      className="workflow-node relative rounded-xl bg-[#222226] text-[#f2f2f4]"
      style={nodeStyle(data, !!selected)}
      data-running={data.isRunning ? 'true' : undefined}
    >
      <Handle type="target" position={Position.Left} style={TARGET_HANDLE_STYLE} />
      <div className="flex items-center gap-2 px-2 py-2">
        <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-white/5">
          <BlockIconView icon={Icon} />
        </div>
        <div className="min-w-0 flex-1">
          <div className={`${fitClass(label, 16)} text-[9px] text-[#8e8e93]`}>{label}</div>
          <div ref={titleFit.ref} className={`${titleFit.className} workflow-node-title text-[11px] font-medium`}>
            {data.title}
          </div>
        </div>
        {status && (
          <span className="shrink-0 text-[9px] font-semibold" style={{ color: status === 'ok' ? '#28c840' : '#ff6961' }}>
            {status}
          </span>
        )}
      </div>
      {outputs.length ? (
        <div className="pb-1">
          {outputs.map((h) => (
            <div key={h} className="relative flex h-5 items-center justify-end pr-3 text-[9px] font-semibold" style={BRANCH_ROW_STYLES.get(edgeColor(h))}>
              {h}
              <Handle
                id={h}
                type="source"
                position={Position.Right}
                style={BRANCH_HANDLE_STYLES.get(edgeColor(h))}
              />
            </div>
          ))}
        </div>
      ) : (
        <Handle type="source" position={Position.Right} style={SOURCE_HANDLE_STYLE} />
      )}
    </div>
  );
}

export const WorkflowNode = memo(WorkflowNodeView);
export default WorkflowNode;
