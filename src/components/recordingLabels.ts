// One line per recorded event for the recording panel, and its clock time.
import { recorderText } from '../i18n/recorder';
import type { RecordingEventRecord } from '../lib/recordingRecords';

const whole = (n: unknown) => Math.round(Number(n ?? 0)) || 0;

/** Recorded texts come from other apps and web pages: they are joined as plain text, never as markup. */
export function liveEventLabel(e: RecordingEventRecord): string {
  const label = (kind: string, rest: string) => `${recorderText(`recorder.label.${kind}`)} · ${rest}`;
  switch (e.type) {
    case 'app_focus':
      return label('app', String(e.app ?? '?'));
    case 'browser_nav':
      return label('web', String(e.url ?? '').slice(0, 60));
    case 'text_input':
      return label('typed', e.redacted === true ? recorderText('recorder.label.masked') : `"${String(e.text ?? '').slice(0, 40)}"`);
    case 'key_chord': {
      const mods = Array.isArray(e.modifiers) ? e.modifiers : [];
      return label('key', `${mods.length ? `${mods.join('+')}+` : ''}${e.keys ?? '?'}`);
    }
    case 'mouse_click': {
      const detail = e.domText || e.axTitle;
      return label('click', `(${whole(e.x)}, ${whole(e.y)})${detail ? ` · ${detail}` : ''}`);
    }
    case 'idle_gap':
      return label('idle', `${whole(Number(e.ms ?? 0) / 1000)}s`);
    case 'screenshot':
      return label('screenshot', String(e.path ?? 'frame'));
    default:
      return String(e.type);
  }
}

/** The time of day of a moment in Korean, two-digit hour, minute and second; the number itself when it is no time. */
export function formatClockTime(ms: number): string {
  try {
    const d = new Date(ms);
    if (Number.isNaN(d.getTime())) return String(ms);
    return d.toLocaleTimeString('ko-KR', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  } catch {
    return String(ms);
  }
}
