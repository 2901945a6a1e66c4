import { useRef, useState } from 'react';
import { keyChordOf } from '../blocks/registry';
import type { InstalledApp } from '../lib/installedApp';
import { useChordRecorder } from '../fields/useChordRecorder';
import { formatChord, type KeyChord } from '../lib/keyboardChord';
import { checkHotkeyConflicts, emptyHotkey, type HotkeyCheckResult } from '../lib/workflowHotkey';
import type { Workflow, WorkflowHotkey } from '../lib/workflowGraph';
import { onFirstUse } from '../lib/loadOnUse';
import { Switch } from './SchedulePanel';

// The picker (and its icon loading) comes with the first one drawn.
const AppPicker = onFirstUse(() => import('../fields/AppPicker'));

export interface HotkeyPanelProps {
  hotkey: WorkflowHotkey;
  workflowId: string;
  workflows: Workflow[];
  installedApps: InstalledApp[];
  onChange: (hotkey: WorkflowHotkey) => void;
  onAppsUpdate: (path: string, iconDataUrl: string) => void;
}

interface Pending {
  draft: WorkflowHotkey;
  result: HotkeyCheckResult;
}

const hasChord = (h: Pick<WorkflowHotkey, 'key' | 'code'>) => !!((h.key ?? '').trim() || (h.code ?? '').trim());

const small =
  'h-7 rounded-md px-2.5 text-[11px] font-medium transition-colors disabled:pointer-events-none disabled:opacity-40';

export default function HotkeyPanel({ hotkey, workflowId, workflows, installedApps, onChange, onAppsUpdate }: HotkeyPanelProps) {
  const [pending, setPending] = useState<Pending | null>(null);
  const latest = useRef(hotkey);
  latest.current = hotkey;
  const button = useRef<HTMLButtonElement>(null);

  const chordSet = hasChord(hotkey);
  const label = chordSet ? formatChord(hotkey.modifiers, hotkey.key, hotkey.code) : '';
  const isOn = hotkey.enabled && chordSet;
  const scope = hotkey.scope === 'global' ? 'global' : 'app';

  function apply(candidate: WorkflowHotkey, force: boolean) {
    if (!hasChord(candidate)) {
      onChange({ ...candidate, enabled: false });
      setPending(null);
      return;
    }
    const result = checkHotkeyConflicts(candidate, workflows, workflowId, keyChordOf);
    if (result.conflicts.length > 0 && !force) {
      setPending({ draft: { ...candidate, enabled: true }, result });
      return;
    }
    onChange({ ...candidate, enabled: true });
    setPending(null);
  }

  const withChord = (h: WorkflowHotkey, c: KeyChord): WorkflowHotkey => ({ ...h, modifiers: c.modifiers, key: c.key, code: c.code });
  const { recording, setRecording } = useChordRecorder((c) => apply(withChord(latest.current, c), false), button);

  function toggleSwitch() {
    if (isOn) onChange({ ...hotkey, enabled: false });
    else if (chordSet) apply(hotkey, false);
    else setRecording(true);
  }

  function chooseScope(next: 'app' | 'global') {
    const h = { ...hotkey, scope: next };
    if (next === 'app' ? chordSet : chordSet && hotkey.enabled) apply(h, false);
    else onChange(h);
  }

  function chooseApp(name: string) {
    const h = { ...hotkey, scope: 'app', appName: name };
    if (chordSet && hotkey.enabled) apply(h, false);
    else onChange(h);
  }

  const segment = (value: 'app' | 'global', text: string) => (
    <button
      type="button"
      aria-pressed={scope === value}
      onClick={() => chooseScope(value)}
      className={`h-6 rounded-[5px] px-2.5 text-[11px] transition-colors ${
        scope === value ? 'bg-white/[0.12] font-medium text-[#f2f2f4]' : 'text-white/50 hover:text-white/80'
      }`}
    >
      {text}
    </button>
  );

  return (
    <div className="flex flex-col gap-1.5" data-testid="hotkey-panel">
      <div className="flex flex-wrap items-center gap-2">
        <Switch label="단축키" on={isOn} onClick={toggleSwitch} />
        <button
          ref={button}
          type="button"
          title="클릭 후 키를 눌러 단축키 설정"
          data-testid="hotkey-chord"
          data-recording={recording ? 'true' : undefined}
          onClick={() => setRecording(!recording)}
          className={`h-7 min-w-[88px] rounded-md px-2.5 font-mono text-[12px] ring-1 transition-colors ${
            recording ? 'bg-[#64d2ff]/10 text-[#64d2ff] ring-[#64d2ff]' : 'bg-white/[0.05] text-[#f2f2f4] ring-white/[0.08] hover:bg-white/[0.09]'
          }`}
        >
          {recording || !label ? '키 입력' : label}
        </button>
        {chordSet && (
          <button
            type="button"
            onClick={() => {
              setPending(null);
              onChange(emptyHotkey());
            }}
            className={`${small} text-white/55 hover:bg-white/[0.06] hover:text-white`}
          >
            지우기
          </button>
        )}
        <span className="ml-2 text-[11px] text-white/40">적용 범위</span>
        <div className="flex rounded-md bg-white/[0.04] p-0.5 ring-1 ring-white/[0.06]" role="group" aria-label="적용 범위">
          {segment('app', '특정 앱')}
          {segment('global', '전역')}
        </div>
        {scope !== 'global' && (
          <div className="w-52" data-testid="hotkey-app">
            <AppPicker value={hotkey.appName ?? ''} apps={installedApps} onChange={chooseApp} onAppsUpdate={onAppsUpdate} />
          </div>
        )}
      </div>
      {scope === 'app' && isOn && !(hotkey.appName ?? '').trim() && (
        <p className="text-[11px] text-[#ffb340]">대상 앱을 선택하세요. 앱을 지정하지 않으면 단축키가 실행되지 않습니다.</p>
      )}
      {pending && (
        <div className="rounded-lg bg-[#ffb340]/[0.08] p-2.5 ring-1 ring-[#ffb340]/25" data-testid="hotkey-conflict" role="alert">
          <p className="text-[11.5px] text-[#ffd08a]">{pending.result.warning}</p>
          {pending.result.conflicts.length > 1 && (
            <ul className="mt-1.5 list-disc pl-4 text-[11px] text-white/60">
              {pending.result.conflicts.slice(0, 4).map((c) => (
                <li key={c.message}>{c.message}</li>
              ))}
            </ul>
          )}
          <div className="mt-2 flex flex-wrap items-center gap-1.5">
            {pending.result.suggestions.length > 0 && (
              <>
                <span className="text-[11px] text-white/45">추천:</span>
                {pending.result.suggestionChords.map((c, i) => (
                  <button
                    key={pending.result.suggestions[i]}
                    type="button"
                    onClick={() => apply(withChord(pending.draft, c), false)}
                    className={`${small} bg-white/[0.06] font-mono text-[#f2f2f4] ring-1 ring-white/[0.08] hover:bg-white/[0.1]`}
                  >
                    {pending.result.suggestions[i]}
                  </button>
                ))}
              </>
            )}
            <span className="flex-1" />
            <button type="button" onClick={() => setPending(null)} className={`${small} text-white/60 hover:bg-white/[0.06]`}>
              취소
            </button>
            <button type="button" onClick={() => apply(pending.draft, true)} className={`${small} bg-[#ffb340] text-[#2a1c00] hover:bg-[#ffc063]`}>
              계속 등록
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
