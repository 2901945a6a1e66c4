import { SlidersVertical } from 'lucide-react';
import { onFirstUse } from '../../lib/loadOnUse';
import { ACTIONS, parseSystemControlParams, serializeSystemControlParams, type SystemControlParams } from './model';
import { APP_NAME_BLANK_TEXT } from '../open_app';
import { createParsedBlockModule } from '../factory';
import type { ParsedFieldsProps } from '../types';
import { FIELD_CLASS } from '../../fields/ui';

// The picker (and its icon loading) comes with the first one drawn.
const AppPicker = onFirstUse(() => import('../../fields/AppPicker'));

function Fields({ params, disabled, deps, update }: ParsedFieldsProps<SystemControlParams>) {
  return (
    <div className="flex flex-col gap-2">
      <AppPicker
        value={params.appName}
        apps={deps.installedApps}
        disabled={disabled}
        onChange={(appName) => update((p) => ({ ...p, appName }))}
        onAppsUpdate={deps.onAppsUpdate}
      />
      <select value={params.action} disabled={disabled} onChange={(e) => update((p) => ({ ...p, action: e.target.value }))} className={FIELD_CLASS}>
        {ACTIONS.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </div>
  );
}

export default createParsedBlockModule<SystemControlParams>({
  meta: {
    type: 'system_control',
    label: '앱 제어',
    hint: '실행·종료·포커스',
    en: { label: 'App control', hint: 'Launch · focus · quit' },
    defaultTitle: '앱 제어',
    group: 'app',
    release: 2,
  },
  icon: SlidersVertical,
  defaultParams: { appName: 'Google Chrome', action: 'launch' },
  parse: parseSystemControlParams,
  serialize: serializeSystemControlParams,
  Fields,
  validate: (p) => (p.appName.trim() ? undefined : { ok: false, error: APP_NAME_BLANK_TEXT }),
  invokeCommand: 'control_system_app',
  getInvokeArgs: (p) => ({ appName: p.appName, action: p.action }),
});
