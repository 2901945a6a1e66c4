// The session recorder on the real binary: a recording started from the panel of the window sees a click
// and keys posted through XTest into another X client, shows them live, writes them to events.jsonl, and
// the saved session opens with the same events. A secret typed into a secure field is nowhere.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { launchApp, recordedTexts, until, type LarkspurApp } from './lib/app';
import { TextField } from './lib/textField';

// Right of the window (1380 wide at the left edge of the 1600 × 1000 screen).
const FIELD = { x: 1400, y: 300, width: 180, height: 50 };
const CENTRE = { x: FIELD.x + FIELD.width / 2, y: FIELD.y + FIELD.height / 2 };

// What the fake osascript answers: the frontmost application, and whether the focused field is secure
// (after slowMs).
const osascript = (secure: boolean, slowMs = 0) => ({
  FAKE_OSASCRIPT_MATCH: 'to get name of first application process',
  FAKE_OSASCRIPT_MATCH_STDOUT: 'TextEdit\n',
  FAKE_OSASCRIPT_MATCH_1: 'return "yes"',
  FAKE_OSASCRIPT_MATCH_1_STDOUT: secure ? 'yes\n' : 'no\n',
  FAKE_OSASCRIPT_MATCH_1_SLEEP_MS: String(slowMs),
});

interface Ev {
  ts: number;
  type: string;
  [k: string]: unknown;
}

let app: LarkspurApp | undefined;
let field: TextField | undefined;
afterEach(async () => {
  field?.stop();
  field = undefined;
  await app?.stop();
  app = undefined;
});

async function open(secure: boolean, slowMs = 0): Promise<LarkspurApp> {
  const a = await launchApp({ env: osascript(secure, slowMs) });
  await until('the recorder tap', () => (a.driverLog.join('').includes('Session recorder event tap running') ? true : undefined));
  await until('the panel', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-start"]')`)) ? true : undefined));
  field = new TextField(FIELD);
  await field.waitFor((l) => l.startsWith('ready '), 'mapped');
  return a;
}

const clickPanel = async (a: LarkspurApp, testid: string) => a.session.click(await a.session.findElement(`[data-testid="${testid}"]`));
const liveRows = (a: LarkspurApp) =>
  a.session.execute<string[]>(
    `return [...document.querySelectorAll('[data-testid="recording-event-row"] span:last-child')].map((e) => e.textContent);`,
  );
const sessionDir = (a: LarkspurApp) => {
  const root = path.join(a.dataDir, 'recordings');
  const ids = fs.readdirSync(root);
  expect(ids).toHaveLength(1);
  return path.join(root, ids[0]);
};
const readEvents = (dir: string): Ev[] =>
  fs
    .readFileSync(path.join(dir, 'events.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l) as Ev);
const xdotool = (...args: string[]) => execFileSync('xdotool', args);

describe('the session recorder in the real window', () => {
  it('records a click and keys posted through XTest, live and in events.jsonl, and opens the saved session', async () => {
    app = await open(false);
    const a = app;
    await clickPanel(a, 'recording-start');
    await until('the stop button', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-stop"]')`)) ? true : undefined));
    const dir = sessionDir(a);
    expect(fs.statSync(dir).mode & 0o777).toBe(0o700);
    expect(fs.statSync(path.join(dir, 'session.json')).mode & 0o777).toBe(0o600);

    xdotool('mousemove', String(CENTRE.x), String(CENTRE.y), 'click', '1');
    await field!.waitFor((l) => l === 'focus', 'the focus');
    xdotool('type', '--delay', '20', 'abc');
    xdotool('key', 'Return');
    xdotool('key', 'super+c');

    // The panel's labels are Korean whatever the system's language (English here).
    const want = [`클릭 · (${CENTRE.x}, ${CENTRE.y})`, '입력 · "abc"', '키 · Enter', '키 · cmd+c'];
    const live = await until('the live rows', async () => {
      const rows = await liveRows(a);
      return want.every((w) => rows.includes(w)) ? rows : undefined;
    });
    const order = want.map((w) => live.indexOf(w));
    expect([...order].sort((x, y) => x - y)).toEqual(order);

    await clickPanel(a, 'recording-stop');
    await until('the saved session row', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-session-row"]')`)) ? true : undefined));
    const events = readEvents(dir);
    const pick = (e: Ev, keys: string[]) => Object.fromEntries(keys.filter((k) => k in e).map((k) => [k, e[k]]));
    const mine = events.filter((e) => ['mouse_click', 'text_input', 'key_chord'].includes(e.type));
    expect(mine.map((e) => pick(e, ['type', 'app', 'x', 'y', 'button', 'keys', 'modifiers', 'text', 'redacted']))).toEqual([
      { type: 'mouse_click', app: 'TextEdit', x: CENTRE.x, y: CENTRE.y, button: 'left' },
      { type: 'text_input', app: 'TextEdit', text: 'abc' },
      { type: 'key_chord', app: 'TextEdit', keys: 'Enter', modifiers: [] },
      { type: 'key_chord', app: 'TextEdit', keys: 'c', modifiers: ['cmd'] },
    ]);
    expect(events[0]).toMatchObject({ type: 'app_focus', app: 'TextEdit' });
    const meta = JSON.parse(fs.readFileSync(path.join(dir, 'session.json'), 'utf8'));
    expect(meta).toMatchObject({ status: 'ready', eventCount: events.length });

    // The saved session shows the same events (the newest 40).
    await clickPanel(a, 'recording-session-open');
    const opened = await until('the opened session', async () => {
      const rows = await liveRows(a);
      return rows.length === Math.min(40, events.length) ? rows : undefined;
    });
    const detail = await a.invoke<{ events: Ev[] }>('get_recording_session', { sessionId: path.basename(dir) });
    expect(detail.events).toEqual(events);
    for (const w of want) expect(opened).toContain(w);
  });

  it('with a secure-field check that takes a second, everything typed up to Stop is written, in order', async () => {
    app = await open(false, 1000);
    const a = app;
    await clickPanel(a, 'recording-start');
    await until('the stop button', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-stop"]')`)) ? true : undefined));
    xdotool('mousemove', String(CENTRE.x), String(CENTRE.y), 'click', '1');
    await field!.waitFor((l) => l === 'focus', 'the focus');
    for (const [text, key] of [['ab', 'Tab'], ['cd', 'Return'], ['ef', 'Return'], ['gh', 'Tab']]) {
      xdotool('type', '--delay', '100', text);
      xdotool('key', '--delay', '100', key);
    }
    await until('the last key in the field', () => (field!.lines.filter((l) => l.startsWith('key Tab')).length === 2 ? true : undefined));
    await clickPanel(a, 'recording-stop');
    await until('the saved session row', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-session-row"]')`)) ? true : undefined));

    const events = readEvents(sessionDir(a));
    const mine = events.filter((e) => e.type === 'text_input' || e.type === 'key_chord');
    expect(mine.map((e) => (e.type === 'text_input' ? `text ${e.text}` : `key ${e.keys}`))).toEqual([
      'text ab', 'key Tab', 'text cd', 'key Enter', 'text ef', 'key Enter', 'text gh', 'key Tab',
    ]);
    const times = mine.map((e) => e.ts);
    expect([...times].sort((x, y) => x - y)).toEqual(times);
  });

  it('a secret typed while the secure-field probe answers "yes" appears nowhere', async () => {
    // The check takes a second: the secret is typed right after the click moved the focus, before any answer.
    app = await open(true, 1000);
    const a = app;
    await a.listen('recording-event');
    await clickPanel(a, 'recording-start');
    await until('the stop button', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-stop"]')`)) ? true : undefined));
    xdotool('mousemove', String(CENTRE.x), String(CENTRE.y), 'click', '1');
    await field!.waitFor((l) => l === 'focus', 'the focus');
    xdotool('type', '--delay', '20', 'hunter2');
    xdotool('key', 'Tab');
    await field!.waitFor((l) => l === 'text "hunter2"', 'the secret');
    await until('the masked row', async () => ((await liveRows(a)).includes('입력 · [마스킹]') ? true : undefined));
    await clickPanel(a, 'recording-stop');
    await until('the saved session row', async () => ((await a.session.execute<boolean>(`return !!document.querySelector('[data-testid="recording-session-row"]')`)) ? true : undefined));

    const dir = sessionDir(a);
    const typed = readEvents(dir).filter((e) => e.type === 'text_input');
    expect(typed).toEqual([expect.objectContaining({ text: '[redacted]', redacted: true })]);
    const payloads: unknown[] = [];
    for (;;) {
      const p = await a.waitForEvent('recording-event', 500).catch(() => null);
      if (p === null) break;
      payloads.push(p);
    }
    expect(payloads.length).toBeGreaterThan(1);
    for (const text of await recordedTexts(a, dir, payloads, JSON.stringify(a.fakeCalls()))) expect(text).not.toContain('hunter2');
  });
});
