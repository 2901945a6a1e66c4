import { useEffect } from 'react';
import { DEFAULT_CHROME_PROFILES, loadChromeProfiles, type ChromeProfiles } from '../../lib/chromeProfiles';
import { useLatestRequest } from '../../fields/useLatestRequest';

const FIRST: ChromeProfiles = { profiles: DEFAULT_CHROME_PROFILES, error: '' };
const never = () => {};

/** The Chrome profiles, read again each time `open` turns true; an answer after closing is dropped. */
export function useChromeProfiles(open: boolean): ChromeProfiles {
  // loadChromeProfiles answers its failure as a text of its own, so the request never rejects.
  const request = useLatestRequest(FIRST, never);
  const { run, cancel } = request;
  useEffect(() => {
    if (!open) return;
    void run('', loadChromeProfiles);
    return cancel;
  }, [open, run, cancel]);
  return request.value;
}
