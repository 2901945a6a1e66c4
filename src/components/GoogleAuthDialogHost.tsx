// Mounted once by the root: shows the Google connection dialog whenever something asks for it. The dialog
// itself loads on the first request.
import { useSyncExternalStore } from 'react';
import { currentGoogleAuthDialog, dismissGoogleAuthDialog, subscribeGoogleAuthDialog } from '../lib/googleAuthDialog';
import { onFirstOpen } from '../lib/loadOnUse';

const GoogleSheetsAuthModal = onFirstOpen(() => import('./GoogleSheetsAuthModal'));

export default function GoogleAuthDialogHost() {
  const request = useSyncExternalStore(subscribeGoogleAuthDialog, currentGoogleAuthDialog, () => null);
  return (
    <GoogleSheetsAuthModal
      open={!!request}
      onClose={() => {
        dismissGoogleAuthDialog(request ?? undefined);
        request?.onClose();
      }}
      onConnected={(status) => request?.onConnected(status)}
    />
  );
}
