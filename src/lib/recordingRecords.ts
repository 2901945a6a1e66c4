// The recorder's session and event records as the page holds them, read from the core's answers.
export interface RecordingPermissions {
  accessibility: boolean;
  screenRecording: boolean;
  automation: boolean;
}
export interface RecordingSession {
  id: string;
  startedAt: number;
  endedAt: number | null;
  status: string;
  permissions: RecordingPermissions;
  eventCount: number;
}
/** A recorded event as the page holds it: every member null when the native record left it out. */
export interface RecordingEventRecord {
  ts: number;
  type: string;
  app: string | null;
  x: number | null;
  y: number | null;
  button: string | null;
  keys: string | null;
  modifiers: string[] | null;
  text: string | null;
  ms: number | null;
  browser: string | null;
  url: string | null;
  title: string | null;
  path: string | null;
  redacted: boolean | null;
  axRole: string | null;
  axTitle: string | null;
  domSelector: string | null;
  domText: string | null;
  domTag: string | null;
  scrollX: number | null;
  scrollY: number | null;
  pageUrl: string | null;
}
export interface RecordingSessionDetail {
  session: RecordingSession;
  events: RecordingEventRecord[];
}

type Raw = Record<string, unknown>;
/** The members of an answer; none when it is no object. */
export const answerFields = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const pick = (r: Raw, ...keys: string[]): unknown => {
  for (const k of keys) if (r[k] !== undefined && r[k] !== null) return r[k];
  return null;
};

export function normalizeSessionMeta(raw: unknown): RecordingSession {
  const r = answerFields(raw);
  const p = answerFields(r.permissions);
  return {
    id: String(r.id ?? ''),
    startedAt: Number(pick(r, 'startedAt', 'started_at') ?? 0),
    endedAt: (pick(r, 'endedAt', 'ended_at') as number | null) ?? null,
    status: String(r.status ?? 'ready'),
    permissions: {
      accessibility: p.accessibility === true,
      screenRecording: (pick(p, 'screenRecording', 'screen_recording') ?? false) === true,
      automation: p.automation === true,
    },
    eventCount: Number(pick(r, 'eventCount', 'event_count') ?? 0),
  };
}

export function normalizeRecordingEvent(raw: unknown): RecordingEventRecord {
  const r = answerFields(raw);
  const get = <T>(...keys: string[]) => pick(r, ...keys) as T | null;
  return {
    ts: Number(r.ts ?? 0),
    type: String(pick(r, 'type', 'event_type') ?? 'unknown'),
    app: get('app'),
    x: get('x'),
    y: get('y'),
    button: get('button'),
    keys: get('keys'),
    modifiers: get('modifiers'),
    text: get('text'),
    ms: get('ms'),
    browser: get('browser'),
    url: get('url'),
    title: get('title'),
    path: get('path'),
    redacted: get('redacted'),
    axRole: get('axRole', 'ax_role'),
    axTitle: get('axTitle', 'ax_title'),
    domSelector: get('domSelector', 'dom_selector'),
    domText: get('domText', 'dom_text'),
    domTag: get('domTag', 'dom_tag'),
    scrollX: get('scrollX', 'scroll_x'),
    scrollY: get('scrollY', 'scroll_y'),
    pageUrl: get('pageUrl', 'page_url'),
  };
}
