import { describe, expect, it, vi } from 'vitest';
import { CAPTURE_MODE_LINE, startCapture } from './useCapture';
import type { LogEntry } from '../lib/log';
import { appendLog, FIRST_LOG, nowStamp } from './useLogs';

describe('log', () => {
  it('keeps the 201 newest entries; the first line leaves once 200 newer exist', () => {
    let list: LogEntry[] = [FIRST_LOG];
    for (let i = 0; i < 199; i++) list = appendLog(list, `m${i}`);
    expect(list).toHaveLength(200);
    list = appendLog(list, 'm199');
    expect(list).toHaveLength(201);
    expect(list[0].message).toBe('Brackwater ready');
    list = appendLog(list, 'm200');
    expect(list).toHaveLength(201);
    expect(list[0].message).toBe('m0');
    for (let i = 0; i < 49; i++) list = appendLog(list, `n${i}`);
    expect(list).toHaveLength(201);
    expect(list.at(-1)).toMatchObject({ message: 'n48', type: 'info' });
    expect(new Set(list.map((e) => e.id)).size).toBe(201);
  });

  it('stamps the local time as HH:MM:SS', () => {
    expect(nowStamp(new Date(2026, 0, 2, 3, 4, 5))).toBe('03:04:05');
    expect(appendLog([], 'x', 'error', new Date(2026, 0, 2, 23, 59, 9))[0]).toMatchObject({ timestamp: '23:59:09', type: 'error' });
  });
});

describe('startCapture', () => {
  it.each([true, false])('arms the block and logs; start_capture only in the shell (native %s)', async (native) => {
    const setIsCapturing = vi.fn();
    const setCapturingBlockId = vi.fn();
    const addLog = vi.fn();
    const invoke = vi.fn().mockRejectedValue('no tap');
    startCapture('b1', { setIsCapturing, setCapturingBlockId }, addLog, invoke, () => native);
    await Promise.resolve();
    expect(setIsCapturing).toHaveBeenCalledWith(true);
    expect(setCapturingBlockId).toHaveBeenCalledWith('b1');
    expect(addLog).toHaveBeenCalledWith(CAPTURE_MODE_LINE, 'info');
    expect(invoke.mock.calls).toEqual(native ? [['start_capture']] : []);
  });
});
