import { ChevronDown, ChevronRight, Circle, Square, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { recorderText as t } from '../i18n/recorder';
import type { RecordingEventRecord, RecordingSession, RecordingSessionDetail } from '../lib/recordingRecords';
import { formatClockTime, liveEventLabel } from './recordingLabels';

export { formatClockTime, liveEventLabel } from './recordingLabels';

/** Rows the event box shows: the newest ones. */
export const SHOWN_EVENTS = 40;

export interface RecordingPanelProps {
  isRecording: boolean;
  loading: boolean;
  sessions: RecordingSession[];
  liveEvents: RecordingEventRecord[];
  selectedDetail: RecordingSessionDetail | null;
  onStart: () => void;
  onStop: () => void;
  onSelectSession: (id: string) => void;
  onDeleteSession: (id: string) => void;
  /** A run is under way or a screen point is being captured. */
  disabled?: boolean;
  // The recording-analysis controls; this product has none (features.recordingAi is off).
  analyzing?: boolean;
  candidates?: unknown[];
  suggestedBlocks?: unknown[];
  analyzeSummary?: string | null;
  onAnalyze?: () => void;
  onApplyCandidate?: (c: unknown) => void;
  onAddSuggested?: () => void;
  onClearCandidates?: () => void;
}

export default function RecordingPanel(props: RecordingPanelProps) {
  const { isRecording, loading, sessions, liveEvents, selectedDetail, disabled = false } = props;
  const [open, setOpen] = useState(true);
  const [confirmId, setConfirmId] = useState<string | null>(null);
  const events = isRecording ? liveEvents : (selectedDetail?.events ?? []);
  const shown = events.slice(-SHOWN_EVENTS);
  const busy = loading || disabled;
  // The newest event stays in view as events arrive.
  const boxRef = useRef<HTMLDivElement>(null);
  const newest = shown.length ? shown[shown.length - 1] : null;
  useEffect(() => {
    const box = boxRef.current;
    if (box) box.scrollTop = box.scrollHeight;
  }, [newest, open]);

  return (
    <section className="shrink-0 border-b border-white/[0.06] bg-[#141416]" data-testid="recording-panel">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        aria-expanded={open}
        data-testid="recording-toggle"
        className="flex h-8 w-full items-center gap-1.5 px-4 text-left text-[12px] font-semibold text-white/80 hover:bg-white/[0.03]"
      >
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span>{t('recorder.title')}</span>
        {isRecording && (
          <span className="ml-1.5 flex items-center gap-1 rounded-full bg-[#ff453a]/15 px-1.5 py-px text-[10px] font-bold tracking-wide text-[#ff453a]" data-testid="recording-badge">
            <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-[#ff453a]" />
            REC
          </span>
        )}
      </button>
      {open && (
        <div className="flex flex-col gap-2 px-4 pb-3" data-testid="recording-body">
          <div className="flex items-center gap-2">
            {isRecording ? (
              <button
                type="button"
                onClick={props.onStop}
                disabled={busy}
                data-testid="recording-stop"
                className="flex h-7 items-center gap-1.5 rounded-md bg-[#ff453a] px-3 text-[12px] font-medium text-white hover:bg-[#ff5b52] disabled:opacity-40"
              >
                <Square size={11} fill="currentColor" />
                {t('recorder.stop')}
              </button>
            ) : (
              <button
                type="button"
                onClick={props.onStart}
                disabled={busy}
                data-testid="recording-start"
                className="flex h-7 items-center gap-1.5 rounded-md bg-white/[0.9] px-3 text-[12px] font-medium text-[#121214] hover:bg-white disabled:opacity-40"
              >
                <Circle size={11} fill="#ff453a" color="#ff453a" />
                {t('recorder.start')}
              </button>
            )}
          </div>
          <p className="text-[11px] leading-snug text-white/40">{t('recorder.note')}</p>
          <div ref={boxRef} className="max-h-[7rem] overflow-y-auto rounded-md bg-[#0e0e10] px-2 py-1.5 font-mono text-[11px] ring-1 ring-white/[0.06]" data-testid="recording-events">
            {shown.length === 0 ? (
              <div className="text-white/35" data-testid="recording-events-empty">
                {isRecording ? t('recorder.waiting') : t('recorder.empty')}
              </div>
            ) : (
              shown.map((e, i) => (
                <div key={`${events.length - shown.length + i}`} className="flex gap-2 whitespace-nowrap" data-testid="recording-event-row">
                  <span className="w-[84px] shrink-0 text-white/35">{formatClockTime(e.ts)}</span>
                  <span className="min-w-0 truncate text-white/75">{liveEventLabel(e)}</span>
                </div>
              ))
            )}
          </div>
          {!isRecording && sessions.length > 0 && (
            <div className="flex flex-col gap-1" data-testid="recording-sessions">
              <div className="text-[11px] font-semibold text-white/50">{t('recorder.sessions')}</div>
              <div className="max-h-[6rem] overflow-y-auto">
                {sessions.map((s) => {
                  const selected = selectedDetail?.session.id === s.id;
                  return (
                    <div
                      key={s.id}
                      data-testid="recording-session-row"
                      data-session-id={s.id}
                      data-selected={selected ? 'true' : undefined}
                      className={`group flex items-center gap-1 rounded-md px-1 ${selected ? 'bg-[#64d2ff]/10 ring-1 ring-[#64d2ff]/30' : 'hover:bg-white/[0.04]'}`}
                    >
                      <button
                        type="button"
                        onClick={() => props.onSelectSession(s.id)}
                        data-testid="recording-session-open"
                        className={`min-w-0 flex-1 truncate py-1 text-left font-mono text-[11px] ${selected ? 'text-[#64d2ff]' : 'text-white/70'}`}
                      >
                        {`${formatClockTime(s.startedAt)} · ${s.eventCount ?? 0} events · ${s.status}`}
                      </button>
                      {confirmId === s.id ? (
                        <div className="flex shrink-0 items-center gap-1" data-testid="recording-delete-confirm">
                          <button
                            type="button"
                            onClick={() => {
                              setConfirmId(null);
                              props.onDeleteSession(s.id);
                            }}
                            className="h-5 rounded px-2 text-[11px] font-medium text-[#ff6961] hover:bg-[#ff6961]/10"
                          >
                            {t('recorder.delete')}
                          </button>
                          <button type="button" onClick={() => setConfirmId(null)} className="h-5 rounded px-2 text-[11px] text-white/60 hover:bg-white/[0.06]">
                            {t('recorder.cancel')}
                          </button>
                        </div>
                      ) : (
                        <button
                          type="button"
                          title={t('recorder.delete')}
                          aria-label={t('recorder.delete')}
                          onClick={() => setConfirmId(s.id)}
                          className="shrink-0 rounded p-1 text-white/30 hover:bg-white/[0.06] hover:text-[#ff6961]"
                        >
                          <Trash2 size={12} />
                        </button>
                      )}
                    </div>
                  );
                })}
              </div>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
