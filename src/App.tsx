import { useCallback, useEffect, useMemo, useState } from 'react';
import BlockLibrary from './components/BlockLibrary';
import CaptureOverlay from './components/CaptureOverlay';
import Header from './components/Header';
import LogPane from './components/LogPane';
import RecordingPanel from './components/RecordingPanel';
import RootDialogs from './components/RootDialogs';
import Sidebar from './components/Sidebar';
import TriggerStrip from './components/TriggerStrip';
import { useAppUpdater } from './hooks/useAppUpdater';
import { useCapture } from './hooks/useCapture';
import { useLogs } from './hooks/useLogs';
import { useOpenState } from './hooks/useOpenState';
import { useRootEvents } from './hooks/useRootEvents';
import { useSessionRecorder } from './hooks/useSessionRecorder';
import { useSystemEnv } from './hooks/useSystemEnv';
import { useWorkflowRunner } from './hooks/useWorkflowRunner';
import { useWorkflows } from './hooks/useWorkflows';
import { useDocumentLanguage, useT } from './i18n';
import { loadDesktopFolder } from './lib/desktopFolder';
import { formatChord } from './lib/keyboardChord';
import { onFirstUse } from './lib/loadOnUse';
import type { WorkflowBlock, WorkflowEdge, WorkflowHotkey } from './lib/workflowGraph';

// Loaded on first use, a file of its own in the build.
const WorkflowCanvas = onFirstUse(() => import('./components/WorkflowCanvas'));

const formatHotkey = (hk: WorkflowHotkey) => formatChord(hk.modifiers, hk.key, hk.code);

// The root: the layout and the wiring between the stores and the panels. Every handler it hands down
// is made once (the stores' functions are stable), so a panel's props change only when its data does.
export default function App() {
  useDocumentLanguage();
  const t = useT();
  const { logs, addLog } = useLogs();
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const newWorkflow = useOpenState();
  const settings = useOpenState();
  const help = useOpenState();

  const env = useSystemEnv({ addLog, setShowSettings: settings.setOpen });
  // The folder block's default path.
  useEffect(() => void loadDesktopFolder(), []);
  const capture = useCapture({ addLog });
  const updater = useAppUpdater();

  const wf = useWorkflows({ addLog, setShowNewModal: newWorkflow.setOpen });
  const { workflows, active, activeId, setActiveId, updateActive, addBlock, handleNewBlank } = wf;
  const runner = useWorkflowRunner({
    active,
    activeId,
    workflows,
    permissions: env.permissions,
    setShowSettings: settings.setOpen,
    updateActive,
    patchWorkflow: wf.patchWorkflow,
    checkRealPermissions: env.checkRealPermissions,
    addLog,
  });
  const { isRunning, isRunningRef, runWorkflow, stopWorkflow, testBlock } = runner;

  // The session recorder's state and its three native events.
  const recorder = useSessionRecorder({ addLog });
  const { startRecording, stopRecording, loadSession, deleteSession } = recorder;

  useRootEvents({ addLog, capture, workflows, setActiveId, updateActive, isRunningRef, runWorkflow });

  const { setInstalledApps } = env;
  const storeIcon = useCallback(
    (path: string, iconDataUrl: string) =>
      setInstalledApps((apps) => apps.map((a) => (a.path === path ? { ...a, iconDataUrl } : a))),
    [setInstalledApps],
  );
  const toggleSidebar = useCallback(() => setSidebarCollapsed((c) => !c), []);
  const header = useMemo(
    () => ({
      onRename: (name: string) => updateActive({ name }),
      onClear: () => {
        updateActive({ blocks: [], edges: [] });
        addLog('블록 비움', 'system');
      },
      onRun: () => void runWorkflow(),
      onStop: () => stopWorkflow(),
    }),
    [updateActive, addLog, runWorkflow, stopWorkflow],
  );
  const recording = useMemo(
    () => ({
      onStart: () => void startRecording(),
      onStop: () => void stopRecording(),
      onSelectSession: (id: string) => void loadSession(id),
      onDeleteSession: (id: string) => void deleteSession(id),
    }),
    [startRecording, stopRecording, loadSession, deleteSession],
  );
  const changeGraph = useCallback(
    ({ blocks, edges }: { blocks: WorkflowBlock[]; edges: WorkflowEdge[] }) => updateActive({ blocks, edges }),
    [updateActive],
  );
  const testOne = useCallback((id: string) => void testBlock(id), [testBlock]);
  const add = useCallback((type: string) => void addBlock(type), [addBlock]);
  const newBlank = useCallback(() => void handleNewBlank(), [handleNewBlank]);

  const hasBlocks = !!active && active.blocks.length > 0;

  return (
    <div className="flex h-screen w-screen overflow-hidden bg-[#121214] text-[#f2f2f4]" data-update-status={updater.status}>
      <Sidebar
        collapsed={sidebarCollapsed}
        onToggle={toggleSidebar}
        workflows={workflows}
        activeId={activeId}
        onSelect={setActiveId}
        onNew={newWorkflow.show}
        onDelete={wf.handleDelete}
        onToggleSchedule={wf.toggleWorkflowSchedule}
        formatHotkey={formatHotkey}
      />
      <main className="flex min-w-0 flex-1 flex-col">
        <Header
          workflowName={active ? active.name : null}
          isRunning={isRunning}
          hasBlocks={hasBlocks}
          {...header}
          onHelp={help.show}
          onSettings={settings.show}
          settingsAlert={!env.permissions.accessibility || !env.permissions.automation}
        />
        {active && (
          <TriggerStrip active={active} workflows={workflows} installedApps={env.installedApps} updateActive={updateActive} onAppsUpdate={storeIcon} />
        )}
        <RecordingPanel
          isRecording={recorder.isRecording}
          loading={recorder.loading}
          sessions={recorder.sessions}
          liveEvents={recorder.liveEvents}
          selectedDetail={recorder.selectedDetail}
          {...recording}
          disabled={isRunning || capture.isCapturing}
        />
        <div className="relative min-h-0 flex-1" data-testid="content">
          {active ? (
            <WorkflowCanvas
              key={active.id}
              blocks={active.blocks ?? []}
              edges={active.edges ?? []}
              installedApps={env.installedApps}
              activeRunningId={runner.activeRunningBlockId}
              testingBlockId={runner.testingBlockId}
              isRunning={isRunning}
              onChange={changeGraph}
              onAppsUpdate={storeIcon}
              onStartCapture={capture.startCaptureMode}
              onTestBlock={testOne}
            />
          ) : (
            <div className="flex h-full items-center justify-center bg-[radial-gradient(circle_at_50%_40%,rgba(100,210,255,0.05),transparent_60%)]">
              <button
                type="button"
                onClick={newWorkflow.show}
                className="rounded-xl bg-white/[0.05] px-5 py-3 text-[13px] font-medium text-white/80 ring-1 ring-white/[0.08] transition-colors hover:bg-white/[0.09] hover:text-white"
              >
                {t('app.createWorkflow')}
              </button>
            </div>
          )}
          {capture.isCapturing && <CaptureOverlay onCancel={capture.cancelCapture} />}
        </div>
        <LogPane logs={logs} />
      </main>
      <BlockLibrary onAdd={add} disabled={!active || isRunning || runner.testingBlockId !== null} />

      <RootDialogs
        newWorkflow={newWorkflow}
        settings={settings}
        help={help}
        onNewBlank={newBlank}
        onNewPreset={wf.handleNewPreset}
        env={env}
        updater={updater}
      />
    </div>
  );
}
