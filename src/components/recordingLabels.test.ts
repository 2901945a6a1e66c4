import { describe, expect, it } from 'vitest';
import { normalizeRecordingEvent } from '../lib/recordingRecords';
import { formatClockTime, liveEventLabel } from './recordingLabels';

const label = (raw: Record<string, unknown>) => liveEventLabel(normalizeRecordingEvent(raw));

describe('liveEventLabel', () => {
  it('labels each type, with its rounding and cuts', () => {
    const rows: [Record<string, unknown>, string][] = [
      [{ type: 'app_focus', app: 'Finder' }, '앱 · Finder'],
      [{ type: 'app_focus' }, '앱 · ?'],
      [{ type: 'browser_nav', url: 'https://a.test/' + 'p'.repeat(80) }, '웹 · ' + ('https://a.test/' + 'p'.repeat(80)).slice(0, 60)],
      [{ type: 'browser_nav' }, '웹 · '],
      [{ type: 'text_input', text: 't'.repeat(50) }, `입력 · "${'t'.repeat(40)}"`],
      [{ type: 'text_input', text: '[redacted]', redacted: true }, '입력 · [마스킹]'],
      [{ type: 'key_chord', keys: 'z', modifiers: ['cmd', 'shift'] }, '키 · cmd+shift+z'],
      [{ type: 'key_chord', keys: 'Enter', modifiers: [] }, '키 · Enter'],
      [{ type: 'key_chord' }, '키 · ?'],
      [{ type: 'mouse_click', x: 10.5, y: 20.4 }, '클릭 · (11, 20)'],
      [{ type: 'mouse_click', x: 1, y: 2, domText: 'Go', axTitle: 'Button' }, '클릭 · (1, 2) · Go'],
      [{ type: 'mouse_click', x: 1, y: 2, axTitle: 'Button' }, '클릭 · (1, 2) · Button'],
      [{ type: 'mouse_click' }, '클릭 · (0, 0)'],
      [{ type: 'idle_gap', ms: 1600 }, '대기 · 2s'],
      [{ type: 'idle_gap' }, '대기 · 0s'],
      [{ type: 'screenshot', path: 'keyframes/frame_1.png' }, '스크린샷 · keyframes/frame_1.png'],
      [{ type: 'screenshot' }, '스크린샷 · frame'],
      [{ type: 'something_new' }, 'something_new'],
    ];
    for (const [raw, text] of rows) expect(label(raw), JSON.stringify(raw)).toBe(text);
    // A page's markup stays text.
    expect(label({ type: 'mouse_click', x: 0, y: 0, domText: '<img src=x onerror=alert(1)>' })).toBe('클릭 · (0, 0) · <img src=x onerror=alert(1)>');
  });
});

describe('formatClockTime', () => {
  it('gives two-digit hour, minute and second, and the number itself when it is no time', () => {
    const ms = new Date(2024, 0, 2, 14, 5, 7).getTime();
    expect(formatClockTime(ms)).toContain('02:05:07');
    expect(formatClockTime(Number.NaN)).toBe('NaN');
  });
});
