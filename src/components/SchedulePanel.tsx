import type { WorkflowSchedule } from '../lib/workflowGraph';

export const SCHEDULE_PRESETS: readonly { label: string; cron: string }[] = [
  { label: '매일 09:00', cron: '0 9 * * *' },
  { label: '평일 09:00', cron: '0 9 * * 1-5' },
  { label: '매시간', cron: '0 * * * *' },
  { label: '1분마다', cron: '*/1 * * * *' },
];

/** What the panel shows for a workflow without a schedule. */
export const DEFAULT_SCHEDULE: WorkflowSchedule = { enabled: false, cron: '0 9 * * *' };

export function Switch({ label, on, onClick }: { label: string; on: boolean; onClick: () => void }) {
  return (
    <button type="button" role="switch" aria-checked={on} onClick={onClick} className="flex items-center gap-2 text-[11.5px] font-medium text-white/75">
      <span className={`relative h-4 w-7 shrink-0 rounded-full transition-colors ${on ? 'bg-[#28c840]' : 'bg-white/15'}`}>
        <span className={`absolute top-0.5 h-3 w-3 rounded-full bg-white shadow transition-all ${on ? 'left-3.5' : 'left-0.5'}`} />
      </span>
      {label}
    </button>
  );
}

// The text is saved as it is typed; the scheduler fires only on expressions it can read.
export default function SchedulePanel({ schedule, onChange }: { schedule: WorkflowSchedule; onChange: (s: WorkflowSchedule) => void }) {
  const off = !schedule.enabled;
  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="schedule-panel">
      <Switch label="스케줄" on={schedule.enabled} onClick={() => onChange({ ...schedule, enabled: !schedule.enabled })} />
      <input
        value={schedule.cron}
        onChange={(e) => onChange({ ...schedule, cron: e.target.value })}
        disabled={off}
        placeholder="0 9 * * *"
        title="Cron: 분 시 일 월 요일"
        spellCheck={false}
        data-testid="schedule-cron"
        className="h-7 w-[112px] rounded-md bg-[#1a1a1d] px-2 font-mono text-[12px] text-[#f2f2f4] ring-1 ring-white/[0.08] focus:outline-none focus:ring-white/20 disabled:opacity-40"
      />
      {SCHEDULE_PRESETS.map((p) => {
        const current = p.cron === schedule.cron;
        return (
          <button
            key={p.cron}
            type="button"
            disabled={off}
            aria-pressed={current}
            onClick={() => onChange({ ...schedule, cron: p.cron })}
            className={`h-7 rounded-md px-2.5 text-[11px] transition-colors disabled:pointer-events-none disabled:opacity-40 ${
              current ? 'bg-[#64d2ff]/15 text-[#64d2ff] ring-1 ring-[#64d2ff]/40' : 'text-white/55 hover:bg-white/[0.06] hover:text-white'
            }`}
          >
            {p.label}
          </button>
        );
      })}
    </div>
  );
}
