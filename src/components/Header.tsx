import { CircleQuestionMark, Play, Settings, Square, Trash2 } from 'lucide-react';
import { useT } from '../i18n';

export interface HeaderProps {
  workflowName: string | null;
  onRename: (name: string) => void;
  isRunning: boolean;
  hasBlocks: boolean;
  onClear: () => void;
  onRun: () => void;
  onStop: () => void;
  onHelp: () => void;
  onSettings: () => void;
  /** Accessibility or Automation missing. */
  settingsAlert: boolean;
}

const ghost =
  'flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-xs font-medium text-white/65 transition-colors hover:bg-white/[0.06] hover:text-white disabled:pointer-events-none disabled:opacity-35';

export default function Header(p: HeaderProps) {
  const t = useT();
  const active = p.workflowName !== null;
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 border-b border-white/[0.06] bg-[#121214] px-4" data-testid="header">
      {active ? (
        <input
          value={p.workflowName ?? ''}
          onChange={(e) => p.onRename(e.target.value)}
          spellCheck={false}
          data-testid="workflow-name"
          className="h-8 min-w-0 max-w-[420px] flex-1 rounded-lg bg-transparent px-2 text-[14px] font-semibold text-[#f2f2f4] outline-none ring-1 ring-transparent transition-colors hover:ring-white/[0.08] focus:bg-white/[0.03] focus:ring-white/15"
        />
      ) : (
        <span className="flex-1 px-2 text-[13px] text-white/40">{t('app.selectWorkflow')}</span>
      )}
      <div className="ml-auto flex items-center gap-1">
        {active && (
          <button type="button" className={ghost} onClick={p.onClear} disabled={p.isRunning || !p.hasBlocks}>
            <Trash2 size={14} />
            {t('app.clear')}
          </button>
        )}
        {p.isRunning ? (
          <button
            type="button"
            onClick={p.onStop}
            className="flex h-8 items-center gap-1.5 rounded-lg bg-[#ff6961] px-3 text-xs font-semibold text-white shadow-[0_0_0_1px_rgba(255,105,97,0.4)] transition-colors hover:bg-[#ff7b74]"
          >
            <Square size={12} fill="currentColor" />
            {t('app.stop')}
          </button>
        ) : (
          <button
            type="button"
            onClick={p.onRun}
            disabled={!active || !p.hasBlocks}
            className="flex h-8 items-center gap-1.5 rounded-lg bg-[#28c840] px-3 text-xs font-semibold text-[#0b1f10] transition-colors hover:bg-[#34d54c] disabled:bg-white/[0.06] disabled:text-white/30"
          >
            <Play size={12} fill="currentColor" />
            {t('app.run')}
          </button>
        )}
        <div className="mx-1 h-5 w-px bg-white/[0.08]" />
        <button type="button" className={ghost + ' w-8 justify-center px-0'} title={t('app.help')} onClick={p.onHelp} data-testid="help-button">
          <CircleQuestionMark size={16} />
        </button>
        <button type="button" className={ghost + ' relative w-8 justify-center px-0'} title={t('app.settings')} onClick={p.onSettings} data-testid="settings-button">
          <Settings size={16} />
          {p.settingsAlert && (
            <span data-testid="settings-alert" className="absolute right-1 top-1 h-2 w-2 rounded-full bg-[#ff6961] ring-2 ring-[#121214]" />
          )}
        </button>
      </div>
    </header>
  );
}
