import { useEffect, useRef } from 'react';
import { useT } from '../i18n';
import type { LogEntry, LogType } from '../lib/log';

export const LOG_COLOURS: Record<LogType, string> = {
  error: '#ff6961',
  success: '#28c840',
  system: '#64d2ff',
  info: '#c7c7cc',
};

export default function LogPane({ logs }: { logs: LogEntry[] }) {
  const t = useT();
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [logs]);
  return (
    <section className="flex h-36 shrink-0 flex-col border-t border-white/[0.06] bg-[#0e0e10]" data-testid="log-pane">
      <div className="flex h-8 shrink-0 items-center gap-2 px-4 text-[10.5px] font-semibold uppercase tracking-[0.16em] text-white/40">
        <span className="h-1.5 w-1.5 rounded-full bg-[#28c840] shadow-[0_0_6px_#28c840]" />
        {t('app.log')}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 pb-2 font-mono text-[11px] leading-[1.55]" data-testid="log-entries">
        {logs.map((l) => (
          <div key={l.id} className="flex gap-3" data-log-type={l.type}>
            <span className="shrink-0 text-white/25">{l.timestamp}</span>
            <span className="min-w-0 whitespace-pre-wrap break-words" style={{ color: LOG_COLOURS[l.type] ?? LOG_COLOURS.info }}>
              {l.message}
            </span>
          </div>
        ))}
        <div ref={end} />
      </div>
    </section>
  );
}
