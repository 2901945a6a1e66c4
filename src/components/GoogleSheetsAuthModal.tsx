// The Google connection dialog: status, sign-in (which waits for the browser), an own OAuth client id, and
// disconnecting. The root's host shows it; the Sheets block editor asks for it.
import { ChevronDown, ChevronRight, CircleAlert, CircleCheck, Table2, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { googleText as t } from '../i18n/google';
import {
  fetchGoogleAuthStatus,
  normalizeGoogleAuthStatus,
  type GoogleAuthStatus,
} from '../lib/googleAuth';
import { errorText, isNativeShell, safeInvoke } from '../lib/shellBridge';


export const REDIRECT_ADDRESS = 'http://127.0.0.1:17843/';

export interface GoogleSheetsAuthModalProps {
  open: boolean;
  onClose: () => void;
  onConnected: (status: GoogleAuthStatus) => void;
}

const INPUT =
  'w-full h-8 px-2.5 rounded-lg text-xs bg-[#121214] ring-1 ring-white/10 text-[#f2f2f4] placeholder:text-white/30 focus:outline-none focus:ring-white/25 disabled:opacity-50';

export function GoogleSheetsAuthModal({ open, onClose, onConnected }: GoogleSheetsAuthModalProps) {
  const [status, setStatus] = useState<GoogleAuthStatus | null>(null);
  const [clientId, setClientId] = useState('');
  const [clientSecret, setClientSecret] = useState('');
  const [advanced, setAdvanced] = useState(false);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const [isError, setIsError] = useState(false);
  const inFlight = useRef(false);
  const shell = isNativeShell();

  const refresh = useCallback(async () => {
    const s = await fetchGoogleAuthStatus();
    setStatus(s);
    if (s && !s.configured && !s.connected) setAdvanced(true);
    return s;
  }, []);

  useEffect(() => {
    if (!open) {
      // Nothing typed outlives the dialog, the secret least of all.
      setClientId('');
      setClientSecret('');
      setAdvanced(false);
      setStatus(null);
      return;
    }
    setMessage('');
    setIsError(false);
    void refresh();
  }, [open, refresh]);

  const say = (text: string, error: boolean) => {
    setMessage(text);
    setIsError(error);
  };

  // One action at a time; a failure is said in the dialog.
  const act = async (task: () => Promise<void>, onError?: (text: string) => Promise<void>) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setBusy(true);
    try {
      await task();
    } catch (e) {
      const text = errorText(e);
      say(text, true);
      await onError?.(text);
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  };

  const connect = () =>
    act(
      async () => {
        say('', false);
        if (clientId.trim()) {
          await safeInvoke('google_oauth_save_config', { clientId: clientId.trim(), clientSecret: clientSecret.trim() });
        }
        const started = normalizeGoogleAuthStatus(await safeInvoke('google_oauth_start'));
        const s = (await refresh()) ?? started;
        if (s?.connected) {
          say(s.email ? t('google.connectedWithEmail', { email: s.email }) : t('google.connectedDone'), false);
          onConnected(s);
        } else {
          say(t('google.notSaved'), true);
        }
      },
      async (text) => {
        await refresh();
        if (text.includes('Client ID')) setAdvanced(true);
      },
    );

  const disconnect = () =>
    act(async () => {
      await safeInvoke('google_oauth_disconnect');
      say(t('google.disconnected'), false);
      await refresh();
      onConnected({ configured: true, connected: false, email: null, clientIdHint: null });
    });

  const saveClientId = () =>
    act(async () => {
      say('', false);
      await safeInvoke('google_oauth_save_config', { clientId: clientId.trim(), clientSecret: clientSecret.trim() });
      say(t('google.clientIdSaved'), false);
      await refresh();
    });

  if (!open) return null;
  const connected = !!status?.connected;
  const off = busy || !shell;
  const connectButton = (
    <button
      type="button"
      data-testid="google-connect"
      disabled={off}
      onClick={() => void connect()}
      className={
        connected
          ? 'h-9 flex-1 rounded-lg bg-white/[0.08] text-[12px] font-medium text-[#f2f2f4] ring-1 ring-white/10 hover:bg-white/[0.12] disabled:opacity-50'
          : 'h-9 w-full rounded-lg bg-[#f2f2f4] text-[12px] font-semibold text-[#121214] hover:bg-white disabled:opacity-50'
      }
    >
      {busy ? t('google.signingIn') : connected ? t('google.reconnect') : t('google.login')}
    </button>
  );

  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center p-6" data-testid="google-auth-modal" role="dialog" aria-modal="true">
      <div className="absolute inset-0 bg-black/60 backdrop-blur-[2px]" data-testid="google-auth-backdrop" onClick={onClose} />
      <div className="relative w-full max-w-[420px] overflow-hidden rounded-2xl bg-[#1a1a1d] shadow-2xl ring-1 ring-white/10">
        <div className="flex h-12 items-center gap-2 border-b border-white/[0.06] px-4">
          <Table2 size={16} className="text-[#28c840]" />
          <span className="text-[13px] font-semibold text-[#f2f2f4]">{t('google.title')}</span>
          <button
            type="button"
            onClick={onClose}
            aria-label={t('google.close')}
            className="ml-auto rounded-md p-1.5 text-white/50 hover:bg-white/5 hover:text-white"
          >
            <X size={16} />
          </button>
        </div>
        <div className="max-h-[75vh] space-y-3 overflow-y-auto p-4 text-[12px]">
          {connected ? (
            <div className="flex items-center gap-2 rounded-lg bg-[#28c840]/10 px-3 py-2 font-medium text-[#28c840] ring-1 ring-[#28c840]/25" data-testid="google-auth-status">
              <CircleCheck size={15} />
              <span>{t('google.connected') + (status?.email ? ` · ${status.email}` : '')}</span>
            </div>
          ) : (
            <div className="flex items-center gap-2 rounded-lg bg-white/[0.04] px-3 py-2 text-[#c7c7cc] ring-1 ring-white/8" data-testid="google-auth-status">
              <CircleAlert size={15} className="shrink-0 text-[#ffbd2e]" />
              <span>{t('google.notConnected')}</span>
            </div>
          )}

          <p className="leading-relaxed text-[#8e8e93]">
            {t('google.help1')} <b className="text-[#f2f2f4]">{t('google.helpSheets')}</b>
            {t('google.helpAnd')} <b className="text-[#f2f2f4]">{t('google.helpDrive')}</b>
            {t('google.help2')} <b className="text-[#f2f2f4]">{t('google.helpEmail')}</b>
            {t('google.help3')}
          </p>

          {connected ? (
            <div className="flex gap-2">
              {connectButton}
              <button
                type="button"
                data-testid="google-disconnect"
                disabled={off}
                onClick={() => void disconnect()}
                className="h-9 rounded-lg bg-[#ff6961]/15 px-3 text-[12px] font-medium text-[#ff6961] ring-1 ring-[#ff6961]/30 hover:bg-[#ff6961]/25 disabled:opacity-50"
              >
                {t('google.disconnect')}
              </button>
            </div>
          ) : (
            connectButton
          )}

          <button
            type="button"
            data-testid="google-advanced-toggle"
            aria-expanded={advanced}
            onClick={() => setAdvanced((a) => !a)}
            className="flex items-center gap-1 text-[11px] text-[#8e8e93] hover:text-[#c7c7cc]"
          >
            {advanced ? <ChevronDown size={13} /> : <ChevronRight size={13} />}
            {t('google.advanced')}
          </button>
          {advanced && (
            <div className="space-y-2 rounded-lg bg-white/[0.03] p-3 ring-1 ring-white/[0.06]" data-testid="google-advanced">
              <p className="text-[11px] leading-relaxed text-[#8e8e93]">
                {t('google.advancedNote')} <code className="rounded bg-black/40 px-1 text-[#c7c7cc]">{REDIRECT_ADDRESS}</code>
              </p>
              <input
                className={INPUT}
                data-testid="google-client-id"
                placeholder={t('google.clientIdPlaceholder')}
                value={clientId}
                disabled={busy}
                onChange={(e) => setClientId(e.target.value)}
              />
              <input
                className={INPUT}
                type="password"
                autoComplete="off"
                data-testid="google-client-secret"
                placeholder={t('google.clientSecretPlaceholder')}
                value={clientSecret}
                disabled={busy}
                onChange={(e) => setClientSecret(e.target.value)}
              />
              <button
                type="button"
                data-testid="google-save-client"
                disabled={off || !clientId.trim()}
                onClick={() => void saveClientId()}
                className="h-8 rounded-lg bg-white/[0.08] px-3 text-[11.5px] font-medium text-[#f2f2f4] ring-1 ring-white/10 hover:bg-white/[0.12] disabled:opacity-50"
              >
                {t('google.saveClientId')}
              </button>
            </div>
          )}

          {message && (
            <p
              data-testid="google-auth-message"
              data-error={isError ? 'true' : 'false'}
              className={`whitespace-pre-wrap break-words text-[11.5px] leading-relaxed ${isError ? 'text-[#ff6961]' : 'text-[#8e8e93]'}`}
            >
              {message}
            </p>
          )}
          {!shell && (
            <div className="rounded-lg bg-[#ffbd2e]/[0.08] px-3 py-2 text-[11.5px] leading-relaxed text-[#ffbd2e] ring-1 ring-[#ffbd2e]/20" data-testid="google-auth-shell-only">
              {t('google.shellOnly')}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

/** The root's one dialog, shown while an editor has asked for it. */
export default GoogleSheetsAuthModal;
