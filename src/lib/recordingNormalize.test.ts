import { describe, expect, it } from 'vitest';
import { normalizeRecordingEvent, normalizeSessionMeta } from './recordingRecords';
import { buildRecordingTranscript, formatTranscript, normalizeRecording } from './recordingNormalize';

const ev = (raw: Record<string, unknown>) => normalizeRecordingEvent(raw);

describe('normalizeSessionMeta and normalizeRecordingEvent', () => {
  it('take camelCase, fall back to snake_case, and default what is missing', () => {
    expect(normalizeSessionMeta({ id: 'rec_1', started_at: 5, ended_at: 9, event_count: 3, permissions: { screen_recording: true } })).toEqual({
      id: 'rec_1',
      startedAt: 5,
      endedAt: 9,
      status: 'ready',
      permissions: { accessibility: false, screenRecording: true, automation: false },
      eventCount: 3,
    });
    expect(normalizeSessionMeta(null)).toMatchObject({ startedAt: 0, endedAt: null, status: 'ready', eventCount: 0 });

    const e = ev({ ts: 7, event_type: 'mouse_click', dom_text: 'Go', ax_title: 'Button', scroll_y: 40, page_url: 'https://a.test/', app: null });
    expect(Object.keys(e)).toHaveLength(23);
    expect(e).toMatchObject({ ts: 7, type: 'mouse_click', domText: 'Go', axTitle: 'Button', scrollY: 40, pageUrl: 'https://a.test/', app: null, x: null });
    expect(ev({}).type).toBe('unknown');
    expect(ev({}).ts).toBe(0);
    expect(ev({ type: 'key_chord', event_type: 'other' }).type).toBe('key_chord');
  });
});

describe('normalizeRecording and formatTranscript', () => {
  it('one step per event type, with the masked, fragile and idle rules', () => {
    const events = [
      { ts: 1, type: 'app_focus', app: 'Safari' },
      { ts: 2, type: 'app_focus', app: 'Safari' },
      { ts: 3, type: 'idle_gap', ms: 799 },
      { ts: 4, type: 'idle_gap', ms: 800 },
      { ts: 5, type: 'idle_gap', ms: 2000 },
      { ts: 6, type: 'idle_gap', ms: 12_340 },
      { ts: 7, type: 'browser_nav', browser: 'Safari', url: 'https://a.test/', title: 'A' },
      { ts: 8, type: 'browser_nav' },
      { ts: 9, type: 'text_input', app: 'Notes', text: 'x'.repeat(130) },
      { ts: 10, type: 'text_input', text: '[redacted]' },
      { ts: 11, type: 'key_chord', app: 'Notes', keys: 'z', modifiers: ['cmd', 'shift'] },
      { ts: 12, type: 'key_chord', keys: '[redacted]', modifiers: ['cmd'], redacted: true },
      { ts: 13, type: 'key_chord', keys: 'Enter', modifiers: [] },
      { ts: 14, type: 'mouse_click', x: 10.4, y: 20.6 },
      { ts: 15, type: 'mouse_click', button: 'right', x: 1, y: 2, axRole: 'AXButton', axTitle: 'OK' },
      {
        ts: 16,
        type: 'mouse_click',
        app: 'Google Chrome',
        x: 1,
        y: 2,
        domTag: 'td',
        domText: 'B2',
        domSelector: 'td.cell',
        scrollY: 99.6,
        pageUrl: 'https://docs.google.com/spreadsheets/d/1AbC-_9/edit#gid=0',
      },
      { ts: 17, type: 'screenshot', path: 'keyframes/frame_17.png' },
      { ts: 18, type: 'strange', app: 'X' },
    ].map(ev);
    const steps = normalizeRecording(events);
    expect(formatTranscript(steps).split('\n')).toEqual([
      '1. [app] 앱 전환 → Safari {app:Safari}',
      '2. [idle] 대기 0.8초',
      '3. [idle] 대기 2초',
      '4. [idle] 대기 12.3초',
      '5. [browser] Safari 이동: https://a.test/ (A) {app:Safari}',
      '6. [browser] Browser 이동: ?',
      `7. [type] 텍스트 입력: "${'x'.repeat(120)}" {app:Notes}`,
      '8. [type] [redacted] 텍스트 입력 [마스킹됨]',
      '9. [shortcut] 단축키: cmd+shift+z {app:Notes}',
      '10. [shortcut] [redacted] 단축키 [마스킹됨]',
      '11. [shortcut] 단축키: Enter',
      '12. [click] [fragile] 클릭(left) @ (10, 21)',
      '13. [click] 클릭(right) @ (1, 2) · AX:AXButton "OK"',
      '14. [click] 클릭(left) @ (1, 2) · DOM:td "B2" (td.cell) · scrollY=100 · url=https://docs.google.com/spreadsheets/d/1AbC-_9/edit#gid=0 · spreadsheetId=1AbC-_9 · HINT:prefer google_sheets API over mouse_click {app:Google Chrome}',
      `15. [strange] ${JSON.stringify(events[17]).slice(0, 160)} {app:X}`,
    ]);
    expect(steps[0]).toEqual({ t: 1, kind: 'app', summary: '앱 전환 → Safari', app: 'Safari' });
    expect(formatTranscript([])).toBe('');
    expect(buildRecordingTranscript({ session: normalizeSessionMeta({ id: 'rec_9' }), events })).toMatchObject({ sessionId: 'rec_9', lineCount: 15 });
  });
});
