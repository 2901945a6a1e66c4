// The strip under the header: the active workflow's schedule and hotkey.
import { useCallback } from 'react';
import type { InstalledApp } from '../lib/installedApp';
import type { Workflow, WorkflowHotkey, WorkflowSchedule } from '../lib/workflowGraph';
import { emptyHotkey } from '../lib/workflowHotkey';
import HotkeyPanel from './HotkeyPanel';
import SchedulePanel, { DEFAULT_SCHEDULE } from './SchedulePanel';

export interface TriggerStripProps {
  active: Workflow;
  workflows: Workflow[];
  installedApps: InstalledApp[];
  updateActive: (patch: Partial<Workflow>) => void;
  onAppsUpdate: (path: string, iconDataUrl: string) => void;
}

export default function TriggerStrip({ active, workflows, installedApps, updateActive, onAppsUpdate }: TriggerStripProps) {
  const changeSchedule = useCallback((schedule: WorkflowSchedule) => updateActive({ schedule }), [updateActive]);
  const changeHotkey = useCallback((hotkey: WorkflowHotkey) => updateActive({ hotkey }), [updateActive]);
  return (
    <div className="flex shrink-0 flex-col gap-2 border-b border-white/[0.06] bg-[#141416] px-4 py-2" data-testid="trigger-strip">
      <SchedulePanel schedule={active.schedule ?? DEFAULT_SCHEDULE} onChange={changeSchedule} />
      <HotkeyPanel
        key={active.id}
        hotkey={active.hotkey ?? emptyHotkey()}
        workflowId={active.id}
        workflows={workflows}
        installedApps={installedApps}
        onChange={changeHotkey}
        onAppsUpdate={onAppsUpdate}
      />
    </div>
  );
}
