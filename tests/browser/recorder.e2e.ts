// The recording panel in the whole page (Chromium, fake native core): start, live events, stop, the saved
// session opened and deleted, and recorded page text that stays text.
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { closeSharedBrowser, openApp, QUIET_CORE, type OpenApp } from './lib/harness';

let app: OpenApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(closeSharedBrowser);

const STARTED_AT = 1_700_000_000_000;
const meta = (extra: Record<string, unknown> = {}) => ({
  id: 'rec_1',
  startedAt: STARTED_AT,
  endedAt: null,
  status: 'recording',
  permissions: { accessibility: true, screenRecording: true, automation: true },
  eventCount: 0,
  ...extra,
});
const saved = meta({ status: 'ready', endedAt: STARTED_AT + 9000, eventCount: 45 });
const HOSTILE = '<img src=x onerror="window.__pwned=1">';

describe('recording panel', () => {
  it('starts, lists live events, stops, opens the saved session and deletes it', async () => {
    let sessions: unknown[] = [];
    const events = Array.from({ length: 45 }, (_, i) =>
      i === 44
        ? { ts: STARTED_AT + i, type: 'mouse_click', x: 10.4, y: 20.6, button: 'left', domText: HOSTILE }
        : { ts: STARTED_AT + i, type: 'key_chord', keys: `k${i}`, modifiers: ['cmd'] },
    );
    app = await openApp({
      commands: {
        ...QUIET_CORE,
        list_recording_sessions: () => sessions,
        start_session_recording: meta(),
        stop_session_recording: () => {
          sessions = [saved];
          return saved;
        },
        get_recording_session: { session: saved, events: events.slice(0, 3) },
        delete_recording_session: () => {
          sessions = [];
          return null;
        },
      },
    });
    const { page, bridge } = app;
    const panel = page.getByTestId('recording-panel');
    const box = page.getByTestId('recording-events');
    await panel.waitFor();
    expect(await panel.getByTestId('recording-toggle').innerText()).toBe('워크플로우 녹화');
    expect(await panel.innerText()).toContain(
      '앱 전환·키·마우스·브라우저 URL·키프레임을 구조화 이벤트로 저장합니다. 비밀번호 필드는 마스킹됩니다. 입력 모니터링 권한이 없으면 키 이벤트가 빠질 수 있습니다.',
    );
    expect(await box.innerText()).toBe('세션을 선택하거나 녹화를 시작하세요');
    expect(await panel.getByTestId('recording-sessions').count()).toBe(0);
    expect(await bridge.listenerCount(page, 'recording-event')).toBe(1);

    // Disabled while a screen point is being captured.
    const start = panel.getByRole('button', { name: '녹화 시작' });
    await bridge.emit(page, 'capture-started');
    expect(await start.isDisabled()).toBe(true);
    await bridge.emit(page, 'capture-cancelled');
    expect(await start.isDisabled()).toBe(false);

    await start.click();
    await panel.getByRole('button', { name: '녹화 종료' }).waitFor();
    expect(await panel.getByTestId('recording-badge').innerText()).toBe('REC');
    expect(await box.innerText()).toBe('이벤트 대기 중…');
    await bridge.emit(page, 'recording-started', { sessionId: 'rec_1' });
    for (const e of events) await bridge.emit(page, 'recording-event', e);
    const rows = box.getByTestId('recording-event-row');
    await expect.poll(() => rows.count()).toBe(40);
    const clock = (ms: number) =>
      page.evaluate((t) => new Date(t).toLocaleTimeString('ko-KR', { hour: '2-digit', minute: '2-digit', second: '2-digit' }), ms);
    expect(await rows.first().innerText()).toBe(`${await clock(STARTED_AT + 5)}\n키 · cmd+k5`);
    expect(await rows.last().innerText()).toBe(`${await clock(STARTED_AT + 44)}\n클릭 · (10, 21) · ${HOSTILE}`);
    expect(await box.locator('img').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    await app.screenshot('recorder-live');

    await panel.getByRole('button', { name: '녹화 종료' }).click();
    const row = panel.getByTestId('recording-session-row');
    await row.waitFor();
    expect(await panel.getByTestId('recording-badge').count()).toBe(0);
    expect(await panel.getByTestId('recording-sessions').innerText()).toContain('저장된 세션');
    expect(await row.innerText()).toBe(`${await clock(STARTED_AT)} · 45 events · ready`);
    // Not recording and nothing opened: the live list is not shown.
    expect(await box.innerText()).toBe('세션을 선택하거나 녹화를 시작하세요');
    await bridge.emit(page, 'recording-stopped', { sessionId: 'rec_1', eventCount: 45 });

    await row.getByRole('button', { name: /events/ }).click();
    await expect.poll(() => row.getAttribute('data-selected')).toBe('true');
    expect(bridge.callsOf('get_recording_session').map((c) => c.args)).toEqual([{ sessionId: 'rec_1' }]);
    expect(await rows.allInnerTexts()).toEqual([0, 1, 2].map((i) => expect.stringContaining(`키 · cmd+k${i}`)));

    // One inline confirmation; cancel keeps the session.
    await row.getByRole('button', { name: '삭제' }).click();
    const confirm = row.getByTestId('recording-delete-confirm');
    expect(await confirm.getByRole('button').allInnerTexts()).toEqual(['삭제', '취소']);
    await confirm.getByRole('button', { name: '취소' }).click();
    expect(await confirm.count()).toBe(0);
    await row.getByRole('button', { name: '삭제' }).click();
    await confirm.getByRole('button', { name: '삭제' }).click();
    await expect.poll(() => panel.getByTestId('recording-sessions').count()).toBe(0);
    expect(bridge.callsOf('delete_recording_session').map((c) => c.args)).toEqual([{ sessionId: 'rec_1' }]);
    expect(await box.innerText()).toBe('세션을 선택하거나 녹화를 시작하세요');

    const logs = await page.getByTestId('log-entries').innerText();
    for (const line of ['녹화 세션 rec_1', '워크플로우 녹화 시작', '녹화 저장됨 (45 events)', '녹화 종료 · 이벤트 45건', '녹화 세션 삭제됨'])
      expect(logs).toContain(line);

    // The header folds the body away.
    await panel.getByTestId('recording-toggle').click();
    expect(await panel.getByTestId('recording-body').count()).toBe(0);
  });

  it('reports a refused start in the log and keeps its Korean texts under an English locale', async () => {
    app = await openApp({
      commands: { ...QUIET_CORE, list_recording_sessions: [saved], start_session_recording: { $error: 'Recording already in progress' } },
      storage: { 'larkspur.locale.v1': 'en' },
    });
    const panel = app.page.getByTestId('recording-panel');
    // the frame speaks English
    await app.page.getByRole('button', { name: 'Settings' }).waitFor();
    await panel.getByRole('button', { name: '녹화 시작' }).click();
    await expect.poll(() => app!.page.getByTestId('log-entries').innerText()).toContain('녹화 시작 실패: Recording already in progress');
    expect(await panel.getByTestId('recording-toggle').innerText()).toBe('워크플로우 녹화');
    expect(await panel.getByTestId('recording-badge').count()).toBe(0);
    // the session row's clock is the Korean one
    expect(await panel.getByTestId('recording-session-open').innerText()).toMatch(/^(오전|오후) \d\d:\d\d:\d\d · 45 events · ready/);
  });

  it('in a plain browser start only says that recording needs the desktop app', async () => {
    app = await openApp({ native: false });
    await app.page.getByRole('button', { name: '녹화 시작' }).click();
    await expect.poll(() => app!.page.getByTestId('log-entries').innerText()).toContain('녹화는 데스크톱 앱에서만 사용할 수 있습니다.');
  });
});
