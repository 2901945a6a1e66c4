// The canvas's dot grid. React Flow's own background moves its pattern on every frame of a pan, which
// repaints the whole pane; here the pattern stays put on a layer one gap larger than the pane, and a pan
// only moves that layer by what is left of a gap, which the compositor does without a repaint.
import { memo } from 'react';
import { useStore, type ReactFlowState } from '@xyflow/react';

const transformOf = (s: ReactFlowState) => s.transform;
const patternIdOf = (s: ReactFlowState) => `canvas-dots-${s.rfId}`;

function CanvasBackgroundView({ gap, size, color }: { gap: number; size: number; color: string }) {
  const [x, y, zoom] = useStore(transformOf);
  const id = useStore(patternIdOf);
  const step = gap * zoom || 1;
  const r = (size * zoom) / 2;
  // the dots sit where React Flow's would: a gap apart, half a gap before the origin
  const dx = (((x - step / 2) % step) + step) % step - step;
  const dy = (((y - step / 2) % step) + step) % step - step;
  return (
    <div className="react-flow__background canvas-background" data-testid="rf__background">
      <svg
        className="canvas-background-dots"
        style={{ width: `calc(100% + ${step}px)`, height: `calc(100% + ${step}px)`, transform: `translate(${dx}px, ${dy}px)` }}
      >
        <pattern id={id} width={step} height={step} patternUnits="userSpaceOnUse">
          <circle cx={r} cy={r} r={r} fill={color} />
        </pattern>
        <rect width="100%" height="100%" fill={`url(#${id})`} />
      </svg>
    </div>
  );
}

export const CanvasBackground = memo(CanvasBackgroundView);
