import { useCallback, useRef, useState } from 'react';
import { isNativeShell, safeInvoke } from '../lib/shellBridge';
import type { AddLog } from '../lib/log';

export const CAPTURE_MODE_LINE = '캡처 모드 — Command+C를 누른 채 클릭';

/** Arms the coordinate capture for one mouse block; the root ends it on the capture events. */
export function startCapture(
  blockId: string,
  set: { setIsCapturing: (v: boolean) => void; setCapturingBlockId: (id: string | null) => void },
  addLog: AddLog,
  invoke: (cmd: string) => Promise<unknown> = safeInvoke,
  native: () => boolean = isNativeShell,
): void {
  set.setIsCapturing(true);
  set.setCapturingBlockId(blockId);
  addLog(CAPTURE_MODE_LINE, 'info');
  if (native()) invoke('start_capture').catch(() => {});
}

export function useCapture({ addLog }: { addLog: AddLog }) {
  const [isCapturing, setIsCapturing] = useState(false);
  const [capturingBlockId, setBlockIdState] = useState<string | null>(null);
  const capturingBlockIdRef = useRef<string | null>(null);
  const setCapturingBlockId = useCallback((id: string | null) => {
    capturingBlockIdRef.current = id;
    setBlockIdState(id);
  }, []);
  const startCaptureMode = useCallback(
    (blockId: string) => startCapture(blockId, { setIsCapturing, setCapturingBlockId }, addLog),
    [addLog, setCapturingBlockId],
  );
  /** The overlay's cancel: ends the capture here and asks the core to stop listening. */
  const cancelCapture = useCallback(() => {
    setIsCapturing(false);
    setCapturingBlockId(null);
    safeInvoke('cancel_capture').catch(() => {});
  }, [setCapturingBlockId]);
  return { isCapturing, setIsCapturing, capturingBlockId, setCapturingBlockId, capturingBlockIdRef, startCaptureMode, cancelCapture };
}
