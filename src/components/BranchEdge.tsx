// A condition output's edge: React Flow's default curve with the output's name on it, drawn as React Flow
// draws edge labels. The default label measures its text on every mount, a layout read on each frame that
// brings edges into view while the canvas pans; here a label text is measured once and its box kept.
import { memo, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { BaseEdge, getBezierPath, Position, type EdgeProps } from '@xyflow/react';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const BG_PADDING: [number, number] = [2, 4];
const BG_RADIUS = 2;
const measured = new Map<string, Box>();

function labelKey(label: string, style: CSSProperties | undefined): string {
  return `${label}|${style?.fontSize ?? ''}|${style?.fontWeight ?? ''}|${style?.fontFamily ?? ''}`;
}

function BranchLabel({ x, y, label, labelStyle, labelBgStyle }: { x: number; y: number; label: string; labelStyle?: CSSProperties; labelBgStyle?: CSSProperties }) {
  const key = labelKey(label, labelStyle);
  const [, remeasured] = useState(0);
  const text = useRef<SVGTextElement>(null);
  useLayoutEffect(() => {
    if (measured.has(key) || !text.current) return;
    const b = text.current.getBBox();
    measured.set(key, { x: b.x, y: b.y, width: b.width, height: b.height });
    remeasured((n) => n + 1);
  }, [key]);
  const b = measured.get(key) ?? { x: 1, y: 0, width: 0, height: 0 };
  return (
    <g
      transform={`translate(${x - b.width / 2} ${y - b.height / 2})`}
      className="react-flow__edge-textwrapper"
      visibility={b.width ? 'visible' : 'hidden'}
    >
      <rect
        width={b.width + 2 * BG_PADDING[0]}
        x={-BG_PADDING[0]}
        y={-BG_PADDING[1]}
        height={b.height + 2 * BG_PADDING[1]}
        className="react-flow__edge-textbg"
        style={labelBgStyle}
        rx={BG_RADIUS}
        ry={BG_RADIUS}
      />
      <text className="react-flow__edge-text" y={b.height / 2} dy="0.3em" ref={text} style={labelStyle}>
        {label}
      </text>
    </g>
  );
}

function BranchEdgeView({
  sourceX,
  sourceY,
  targetX,
  targetY,
  sourcePosition = Position.Bottom,
  targetPosition = Position.Top,
  label,
  labelStyle,
  labelBgStyle,
  style,
  markerEnd,
  markerStart,
  interactionWidth,
}: EdgeProps) {
  const [path, labelX, labelY] = getBezierPath({ sourceX, sourceY, sourcePosition, targetX, targetY, targetPosition });
  return (
    <>
      <BaseEdge path={path} style={style} markerEnd={markerEnd} markerStart={markerStart} interactionWidth={interactionWidth} />
      {typeof label === 'string' && label !== '' && <BranchLabel x={labelX} y={labelY} label={label} labelStyle={labelStyle} labelBgStyle={labelBgStyle} />}
    </>
  );
}

export const BranchEdge = memo(BranchEdgeView);
export default BranchEdge;
