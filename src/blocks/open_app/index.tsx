import { Monitor } from 'lucide-react';
import { onFirstUse } from '../../lib/loadOnUse';
import { appleScriptLiteral } from '../../lib/quoting';
import { createTextInvokeBlockModule } from '../factory';
import type { BlockFieldsProps } from '../types';

// The picker (and its icon loading) comes with the first one drawn.
const AppPicker = onFirstUse(() => import('../../fields/AppPicker'));

export const APP_NAME_BLANK_TEXT = '앱 이름이 비어 있습니다.';

function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
  return <AppPicker value={value} apps={deps.installedApps} disabled={disabled} onChange={onChange} onAppsUpdate={deps.onAppsUpdate} />;
}

// The name goes into the script untrimmed: it is matched against the application's own name.
export default createTextInvokeBlockModule({
  meta: {
    type: 'open_app',
    label: '앱 열기',
    hint: '설치된 앱을 전면으로',
    en: { label: 'Open app', hint: 'Bring an installed app to the front' },
    defaultTitle: '앱 열기',
    defaultValue: 'Safari',
    group: 'app',
    release: 2,
  },
  icon: Monitor,
  Fields,
  invokeCommand: 'execute_applescript',
  getInvokeArgs: (block) => ({ script: `tell application ${appleScriptLiteral(block.value)} to activate` }),
  validate: (block) => (block.value.trim() ? undefined : { ok: false, error: APP_NAME_BLANK_TEXT }),
});
