// The window's dialogs and toasts: new workflow, settings, help, the favourite chooser, the Google
// connection and the update toast.
import { useCallback, useState } from 'react';
import type { useAppUpdater } from '../hooks/useAppUpdater';
import type { useOpenState } from '../hooks/useOpenState';
import type { PermissionKind } from '../hooks/systemEnvStore';
import type { useSystemEnv } from '../hooks/useSystemEnv';
import { onFirstOpen } from '../lib/loadOnUse';
import type { WorkflowPreset } from '../lib/presets';
import FavoritePickerHost from './FavoritePickerHost';
import GoogleAuthDialogHost from './GoogleAuthDialogHost';
import UpdateBanner from './UpdateBanner';

// Loaded on first use, each its own file of the build.
const HelpModal = onFirstOpen(() => import('./HelpModal'));
const NewWorkflowModal = onFirstOpen(() => import('./NewWorkflowModal'));
const SettingsModal = onFirstOpen(() => import('./SettingsModal'));

type Dialog = Pick<ReturnType<typeof useOpenState>, 'open' | 'hide'>;

export interface RootDialogsProps {
  newWorkflow: Dialog;
  settings: Dialog;
  help: Dialog;
  onNewBlank: () => void;
  onNewPreset: (preset: WorkflowPreset) => void;
  env: Pick<
    ReturnType<typeof useSystemEnv>,
    'permissions' | 'requestingPermission' | 'shellReady' | 'appIdentity' | 'needsRestartHint' | 'requestPermission' | 'checkRealPermissions'
  >;
  updater: Pick<ReturnType<typeof useAppUpdater>, 'status' | 'updateInfo' | 'progress' | 'error' | 'installUpdate'>;
}

export default function RootDialogs({ newWorkflow, settings, help, onNewBlank, onNewPreset, env, updater }: RootDialogsProps) {
  const [updateDismissed, setUpdateDismissed] = useState(false);
  const { requestPermission, checkRealPermissions } = env;
  const request = useCallback((kind: PermissionKind) => void requestPermission(kind), [requestPermission]);
  const refresh = useCallback(() => void checkRealPermissions(), [checkRealPermissions]);
  const { installUpdate } = updater;
  const install = useCallback(() => void installUpdate(), [installUpdate]);
  const dismiss = useCallback(() => setUpdateDismissed(true), []);
  return (
    <>
      <NewWorkflowModal open={newWorkflow.open} onClose={newWorkflow.hide} onBlank={onNewBlank} onPreset={onNewPreset} />
      <SettingsModal
        open={settings.open}
        onClose={settings.hide}
        permissions={env.permissions}
        requesting={env.requestingPermission}
        shellReady={env.shellReady}
        appIdentity={env.appIdentity}
        needsRestartHint={env.needsRestartHint}
        onRequest={request}
        onRefresh={refresh}
      />
      <HelpModal open={help.open} onClose={help.hide} />
      {/* The favourite chooser: one for the whole window, opened by a running favourite block. */}
      <FavoritePickerHost />
      {/* The Google connection dialog, opened from a Sheets block's editor. */}
      <GoogleAuthDialogHost />
      {!updateDismissed && (
        <UpdateBanner
          status={updater.status}
          updateInfo={updater.updateInfo}
          progress={updater.progress}
          error={updater.error}
          onInstall={install}
          onDismiss={dismiss}
        />
      )}
    </>
  );
}
