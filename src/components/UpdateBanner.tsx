import { Download, X } from 'lucide-react';
import type { UpdateInfo, UpdateStatus } from '../hooks/appUpdaterStore';
import { useT } from '../i18n';

export interface UpdateBannerProps {
  status: UpdateStatus;
  updateInfo: UpdateInfo | null;
  progress: number | null;
  /** Shown only when an offered update failed to install; a failed automatic check stays silent. */
  error?: string | null;
  onInstall: () => void;
  onDismiss: () => void;
}

export function bannerVisible(status: UpdateStatus, updateInfo: UpdateInfo | null, error?: string | null): boolean {
  if (status === 'available' || status === 'downloading' || status === 'ready') return true;
  return status === 'error' && updateInfo !== null && !!error;
}

/** The bottom-left toast that offers, downloads and installs an update. */
export default function UpdateBanner({ status, updateInfo, progress, error, onInstall, onDismiss }: UpdateBannerProps) {
  const t = useT();
  if (!bannerVisible(status, updateInfo, error)) return null;

  let title: string;
  if (status === 'downloading') title = progress === null ? t('update.downloading') : `${t('update.downloading')} ${progress}%`;
  else if (status === 'ready') title = t('update.ready');
  else if (status === 'error') title = t('update.failed');
  else title = t('update.available');
  const failed = status === 'error';

  return (
    <div
      data-testid="update-banner"
      data-status={status}
      role="status"
      className="fixed bottom-4 left-4 z-[45] flex w-[min(280px,calc(100vw-32px))] items-start gap-3 rounded-xl bg-[#1c1c20]/95 p-3 shadow-2xl ring-1 ring-white/[0.12] backdrop-blur"
    >
      <div
        className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-lg ${failed ? 'bg-[#ff6961]/20 text-[#ff6961]' : 'bg-[#0a84ff]/20 text-[#64d2ff]'}`}
      >
        <Download size={16} aria-hidden="true" />
      </div>
      <div className="min-w-0 flex-1">
        <p data-testid="update-title" className="text-[13px] font-semibold text-[#f2f2f4]">
          {title}
        </p>
        {status === 'available' && updateInfo?.version ? (
          <p data-testid="update-version" className="mt-0.5 text-[12px] text-white/55">
            v{updateInfo.version}
          </p>
        ) : null}
        {failed ? (
          <p data-testid="update-error" className="mt-0.5 max-h-24 overflow-y-auto break-words text-[11.5px] leading-snug text-white/60">
            {error}
          </p>
        ) : null}
        {status === 'available' ? (
          <button
            type="button"
            data-testid="update-install"
            onClick={onInstall}
            className="mt-2 rounded-md bg-[#0a84ff] px-3 py-1 text-[12px] font-medium text-white transition-colors hover:bg-[#2b95ff]"
          >
            {t('update.now')}
          </button>
        ) : null}
      </div>
      <button
        type="button"
        data-testid="update-dismiss"
        aria-label={t('update.dismiss')}
        title={t('update.dismiss')}
        onClick={onDismiss}
        className="-mr-1 -mt-1 rounded-md p-1 text-white/45 transition-colors hover:bg-white/[0.08] hover:text-white"
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
