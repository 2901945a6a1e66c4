import { CircleAlert, RefreshCw, ShieldCheck, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { getLocaleSelection, setLocale, useLocale, useT, type LocaleSelection } from '../i18n';
import type { DictKey } from '../i18n/dictionaries';
import type { AppIdentity, PermissionKind, Permissions } from '../hooks/systemEnvStore';
import { readTelemetryOptIn, TELEMETRY_CONTACT, writeTelemetryOptIn } from '../lib/telemetry';

export interface SettingsModalProps {
  open: boolean;
  onClose: () => void;
  permissions: Permissions;
  requesting: Permissions;
  shellReady: boolean;
  appIdentity: AppIdentity | null;
  needsRestartHint: boolean;
  onRequest: (kind: PermissionKind) => void;
  onRefresh: () => void;
}

const ROWS: { kind: PermissionKind; title: DictKey; desc: DictKey }[] = [
  { kind: 'accessibility', title: 'settings.permAccessibility', desc: 'settings.permAccessibilityDesc' },
  { kind: 'automation', title: 'settings.permAutomation', desc: 'settings.permAutomationDesc' },
  { kind: 'screenRecording', title: 'settings.permScreen', desc: 'settings.permScreenDesc' },
];

const LANGUAGES: { value: LocaleSelection; label: string | DictKey }[] = [
  { value: 'system', label: 'settings.languageSystem' },
  { value: 'ko', label: '한국어' },
  { value: 'en', label: 'English' },
];

/** Permissions the dialog offers to grant, in its order. */
export function missingPermissions(p: Permissions): PermissionKind[] {
  return ROWS.filter((r) => !p[r.kind]).map((r) => r.kind);
}

export default function SettingsModal(p: SettingsModalProps) {
  const t = useT();
  const locale = useLocale();
  const [telemetry, setTelemetry] = useState(false);
  const [selection, setSelection] = useState<LocaleSelection>('system');

  useEffect(() => {
    if (!p.open) return;
    setTelemetry(readTelemetryOptIn());
    setSelection(getLocaleSelection());
  }, [p.open]);

  if (!p.open) return null;
  const missing = missingPermissions(p.permissions);

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center p-6" role="dialog" aria-modal="true" data-testid="settings-modal">
      <div className="absolute inset-0 bg-black/60 backdrop-blur-sm" data-testid="settings-backdrop" onClick={p.onClose} />
      <div className="relative w-full max-w-[384px] overflow-hidden rounded-2xl bg-[#1a1a1d] shadow-2xl ring-1 ring-white/10">
        <div className="flex h-12 items-center gap-2 border-b border-white/[0.06] px-4">
          <ShieldCheck size={16} className="text-[#28c840]" />
          <span className="text-[13px] font-semibold text-[#f2f2f4]">{t('settings.title')}</span>
          <button type="button" onClick={p.onClose} aria-label="close" className="ml-auto rounded-md p-1.5 text-white/50 hover:bg-white/5 hover:text-white">
            <X size={16} />
          </button>
        </div>
        <div className="max-h-[70vh] space-y-4 overflow-y-auto p-4">
          {p.shellReady ? (
            <div className="flex items-center gap-2 text-[12px] font-medium text-[#28c840]" data-testid="settings-status">
              <span className="h-1.5 w-1.5 rounded-full bg-[#28c840] shadow-[0_0_6px_#28c840]" />
              {t('settings.nativeOk') + (p.appIdentity?.processName ? ` · ${p.appIdentity.processName}` : '')}
            </div>
          ) : (
            <div className="rounded-lg bg-[#ffbd2e]/[0.08] px-3 py-2 text-[11.5px] leading-relaxed text-[#ffbd2e] ring-1 ring-[#ffbd2e]/20" data-testid="settings-status">
              {t('settings.browserMode')}
            </div>
          )}

          {p.needsRestartHint && (
            <div className="rounded-lg bg-[#ff6961]/[0.1] px-3 py-2 text-[11.5px] leading-relaxed text-[#ff8a84] ring-1 ring-[#ff6961]/25" data-testid="restart-hint">
              {t('settings.restartHint')}
            </div>
          )}

          <div>
            <div className="mb-1.5 flex items-center justify-between text-[12px]">
              <span className="font-medium text-[#e8e8ec]">{t('settings.language')}</span>
              <span className="font-mono text-[10.5px] text-white/40" data-testid="active-locale">{locale.toUpperCase()}</span>
            </div>
            <div className="grid grid-cols-3 gap-1 rounded-lg bg-black/30 p-1 ring-1 ring-white/[0.06]" role="radiogroup">
              {LANGUAGES.map((l) => (
                <button
                  key={l.value}
                  type="button"
                  role="radio"
                  aria-checked={selection === l.value}
                  data-locale={l.value}
                  onClick={() => {
                    setSelection(l.value);
                    setLocale(l.value);
                  }}
                  className={`h-7 rounded-md text-[11.5px] font-medium transition-colors ${
                    selection === l.value ? 'bg-white/[0.12] text-[#f2f2f4] shadow-sm' : 'text-white/50 hover:text-white/80'
                  }`}
                >
                  {l.value === 'system' ? t(l.label) : l.label}
                </button>
              ))}
            </div>
          </div>

          {missing.length > 0 && (
            <div className="space-y-2">
              {missing.map((kind) => {
                const row = ROWS.find((r) => r.kind === kind)!;
                const pending = p.requesting[kind];
                return (
                  <div key={kind} className="rounded-xl bg-white/[0.03] p-3 ring-1 ring-white/[0.07]" data-testid="permission-row" data-kind={kind}>
                    <div className="flex items-center justify-between">
                      <span className="text-[12.5px] font-semibold text-[#f2f2f4]">{t(row.title)}</span>
                      <span className="flex items-center gap-1 rounded-full bg-[#ffbd2e]/[0.12] px-2 py-0.5 text-[10.5px] font-medium text-[#ffbd2e]">
                        <CircleAlert size={11} /> {t('settings.permNeeded')}
                      </span>
                    </div>
                    <div className="mt-1 text-[11.5px] text-white/45">{t(row.desc)}</div>
                    <div className="mt-2.5 flex gap-1.5">
                      <button
                        type="button"
                        data-testid="permission-request"
                        disabled={pending || !p.shellReady}
                        onClick={() => p.onRequest(kind)}
                        className={`h-8 flex-1 rounded-lg text-[11.5px] font-medium transition-colors disabled:cursor-not-allowed ${
                          pending
                            ? 'bg-[#ffbd2e]/[0.12] text-[#ffbd2e]'
                            : 'bg-white/[0.08] text-[#f2f2f4] hover:bg-white/[0.12] disabled:opacity-40'
                        }`}
                      >
                        {pending ? t('settings.waiting') : t('settings.openSystem')}
                      </button>
                      <button
                        type="button"
                        data-testid="permission-refresh"
                        aria-label="refresh"
                        onClick={p.onRefresh}
                        className="flex h-8 w-8 items-center justify-center rounded-lg bg-white/[0.05] text-white/55 hover:bg-white/[0.1] hover:text-white"
                      >
                        <RefreshCw size={13} />
                      </button>
                    </div>
                  </div>
                );
              })}
            </div>
          )}

          <div>
            <div className="flex items-center justify-between">
              <span className="text-[12px] font-medium text-[#e8e8ec]">{t('settings.telemetry')}</span>
              <button
                type="button"
                role="switch"
                aria-checked={telemetry}
                data-testid="telemetry-switch"
                onClick={() => {
                  const next = !telemetry;
                  setTelemetry(next);
                  writeTelemetryOptIn(next);
                }}
                className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${telemetry ? 'bg-[#28c840]' : 'bg-white/15'}`}
              >
                <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${telemetry ? 'left-[18px]' : 'left-0.5'}`} />
              </button>
            </div>
            <div className="mt-1 text-[11px] leading-relaxed text-white/40">
              {t('settings.telemetryDesc')}{' '}
              <a href={`mailto:${TELEMETRY_CONTACT}`} target="_blank" rel="noreferrer" className="text-[#64d2ff] hover:underline">
                {TELEMETRY_CONTACT}
              </a>
            </div>
          </div>

          {p.appIdentity?.executable && (
            <div className="break-all font-mono text-[9px] leading-snug text-white/30" data-testid="executable-path">
              {p.appIdentity.executable}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
