// A recorded session as a short numbered transcript. Only the recording-analysis feature would use it,
// and that feature is off in this product (features.recordingAi): nothing in the window calls it.
import type { RecordingEventRecord, RecordingSessionDetail } from './recordingRecords';

export const IDLE_STEP_MIN_MS = 800;

export interface TranscriptStep {
  t: number;
  kind: string;
  summary: string;
  app?: string;
  redacted?: boolean;
  fragile?: boolean;
}

const SHEETS_HOST = 'docs.google.com/spreadsheets';
const round = (n: number | null) => Math.round(Number(n ?? 0)) || 0;

function clickSummary(e: RecordingEventRecord): string {
  const parts = [`클릭(${e.button ?? 'left'}) @ (${round(e.x)}, ${round(e.y)})`];
  if (e.axRole != null || e.axTitle != null) {
    parts.push(`AX:${e.axRole ?? '?'}${e.axTitle != null ? ` "${e.axTitle}"` : ''}`);
  }
  if (e.domSelector != null || e.domText != null) {
    parts.push(
      `DOM:${e.domTag ?? 'el'}${e.domText != null ? ` "${e.domText}"` : ''}${e.domSelector != null ? ` (${e.domSelector})` : ''}`,
    );
  }
  if (e.scrollY != null) parts.push(`scrollY=${round(e.scrollY)}`);
  if (e.pageUrl != null) {
    const url = String(e.pageUrl);
    parts.push(`url=${url}`);
    if (url.includes(SHEETS_HOST)) {
      const id = /\/spreadsheets\/d\/([A-Za-z0-9_-]+)/.exec(url)?.[1];
      if (id) parts.push(`spreadsheetId=${id}`);
      parts.push('HINT:prefer google_sheets API over mouse_click');
    }
  }
  return parts.join(' · ');
}

export function normalizeRecording(events: RecordingEventRecord[]): TranscriptStep[] {
  const steps: TranscriptStep[] = [];
  let lastApp: string | null = null;
  for (const e of events) {
    const app = e.app ?? undefined;
    const withApp = (s: TranscriptStep): TranscriptStep => (app != null ? { ...s, app } : s);
    switch (e.type) {
      case 'idle_gap': {
        const ms = Number(e.ms ?? 0);
        if (ms < IDLE_STEP_MIN_MS) break;
        steps.push({ t: e.ts, kind: 'idle', summary: `대기 ${Math.round(ms / 100) / 10}초` });
        break;
      }
      case 'app_focus':
        if (app == null || app === lastApp) break;
        lastApp = app;
        steps.push({ t: e.ts, kind: 'app', summary: `앱 전환 → ${app}`, app });
        break;
      case 'browser_nav': {
        const title = e.title != null ? ` (${e.title})` : '';
        const owner = app ?? e.browser ?? undefined;
        steps.push({
          t: e.ts,
          kind: 'browser',
          summary: `${e.browser ?? 'Browser'} 이동: ${e.url ?? '?'}${title}`,
          ...(owner != null ? { app: owner } : {}),
        });
        break;
      }
      case 'text_input': {
        const masked = e.redacted === true || e.text === '[redacted]';
        const summary = masked ? '텍스트 입력 [마스킹됨]' : `텍스트 입력: "${String(e.text ?? '').slice(0, 120)}"`;
        steps.push(withApp({ t: e.ts, kind: 'type', summary, redacted: masked }));
        break;
      }
      case 'key_chord': {
        const masked = e.redacted === true;
        const combo = (e.modifiers ?? []).join('+');
        const keys = combo ? `${combo}+${e.keys ?? ''}` : String(e.keys ?? '');
        steps.push(withApp({ t: e.ts, kind: 'shortcut', summary: masked ? '단축키 [마스킹됨]' : `단축키: ${keys}`, redacted: masked }));
        break;
      }
      case 'mouse_click':
        steps.push(withApp({ t: e.ts, kind: 'click', summary: clickSummary(e), fragile: e.domSelector == null && e.axTitle == null }));
        break;
      case 'screenshot':
        break;
      default:
        steps.push(withApp({ t: e.ts, kind: String(e.type), summary: JSON.stringify(e).slice(0, 160) }));
    }
  }
  return steps;
}

export function formatTranscript(steps: TranscriptStep[]): string {
  return steps
    .map((s, i) => {
      const mark = s.fragile ? ' [fragile]' : s.redacted ? ' [redacted]' : '';
      return `${i + 1}. [${s.kind}]${mark} ${s.summary}${s.app != null ? ` {app:${s.app}}` : ''}`;
    })
    .join('\n');
}

export function buildRecordingTranscript(detail: RecordingSessionDetail): { sessionId: string; transcript: string; lineCount: number } {
  const steps = normalizeRecording(detail.events);
  return { sessionId: detail.session.id, transcript: formatTranscript(steps), lineCount: steps.length };
}
