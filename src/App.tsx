import { useCallback, useEffect, useRef, useState } from 'react';
import BlockLibrary from './components/BlockLibrary';
import CaptureOverlay from './components/CaptureOverlay';
import FavoritePickerHost from './components/FavoritePickerHost';
import GoogleAuthDialogHost from './components/GoogleAuthDialogHost';
import Header from './components/Header';
import HotkeyPanel from './components/HotkeyPanel';
import LogPane from './components/LogPane';
import RecordingPanel from './components/RecordingPanel';
import SchedulePanel, { DEFAULT_SCHEDULE } from './components/SchedulePanel';
import Sidebar from './components/Sidebar';
import UpdateBanner from './components/UpdateBanner';
import { useAppUpdater } from './hooks/useAppUpdater';
import { useCapture } from './hooks/useCapture';
import { useLogs } from './hooks/useLogs';
import { useNativeEvents, type NativeEventHandlers, type WorkflowFiredPayload } from './hooks/useNativeEvents';
import { useSessionRecorder } from './hooks/useSessionRecorder';
import { useSystemEnv } from './hooks/useSystemEnv';
import { useWorkflowRunner } from './hooks/useWorkflowRunner';
import { useWorkflows } from './hooks/useWorkflows';
import { useDocumentLanguage, useT } from './i18n';
import { parseMouseClickParams, serializeMouseClickParams } from './lib/blockParams';
import { loadDesktopFolder } from './lib/desktopFolder';
import { formatChord } from './lib/keyboardChord';
import { emptyHotkey } from './lib/workflowHotkey';
import { safeInvoke } from './lib/shellBridge';
import { onFirstOpen, onFirstUse } from './lib/loadOnUse';
import type { WorkflowBlock } from './lib/workflowGraph';

// Loaded on first use, each its own file of the build.
const HelpModal = onFirstOpen(() => import('./components/HelpModal'));
const NewWorkflowModal = onFirstOpen(() => import('./components/NewWorkflowModal'));
const SettingsModal = onFirstOpen(() => import('./components/SettingsModal'));
const WorkflowCanvas = onFirstUse(() => import('./components/WorkflowCanvas'));

export default function App() {
  useDocumentLanguage();
  const t = useT();
  const { logs, addLog } = useLogs();
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [showNewModal, setShowNewModal] = useState(false);
  const [showSettings, setShowSettings] = useState(false);
  const [showHelp, setShowHelp] = useState(false);
  const [updateDismissed, setUpdateDismissed] = useState(false);

  const env = useSystemEnv({ addLog, setShowSettings });
  // The folder block's default path.
  useEffect(() => void loadDesktopFolder(), []);
  const capture = useCapture({ addLog });
  const updater = useAppUpdater();

  const wf = useWorkflows({ addLog, setShowNewModal });
  const { workflows, active, activeId, setActiveId, updateActive } = wf;
  const runner = useWorkflowRunner({
    active,
    activeId,
    workflows,
    permissions: env.permissions,
    setShowSettings,
    updateActive,
    patchWorkflow: wf.patchWorkflow,
    checkRealPermissions: env.checkRealPermissions,
    addLog,
  });
  const { isRunning, isRunningRef, runWorkflow } = runner;

  // The session recorder's state and its three native events.
  const recorder = useSessionRecorder({ addLog });

  // Handlers registered once read the latest list and run function through these.
  const workflowsRef = useRef(workflows);
  workflowsRef.current = workflows;
  const runWorkflowRef = useRef(runWorkflow);
  runWorkflowRef.current = runWorkflow;

  const fired = (label: string) => (p: WorkflowFiredPayload) => {
    const id = p?.workflowId ?? '';
    const wf = workflowsRef.current.find((w) => w.id === id);
    addLog(`${label}: ${p?.name || wf?.name || id}`, 'system');
    if (!wf || wf.blocks.length === 0 || isRunningRef.current) return;
    setActiveId(wf.id);
    void runWorkflowRef.current(wf.id);
  };

  const handlers = useRef<NativeEventHandlers>(null as unknown as NativeEventHandlers);
  handlers.current = {
    'capture-started': () => {
      capture.setIsCapturing(true);
      addLog('좌표 캡처 시작', 'system');
    },
    'coordinate-captured': (p) => {
      const blockId = capture.capturingBlockIdRef.current;
      if (!blockId) return;
      const x = Math.round(Number(p?.x) || 0);
      const y = Math.round(Number(p?.y) || 0);
      updateActive((w) => ({
        ...w,
        blocks: w.blocks.map((b: WorkflowBlock) =>
          b.id === blockId ? { ...b, value: serializeMouseClickParams({ x, y, btn: parseMouseClickParams(b.value).btn }) } : b,
        ),
      }));
      capture.setIsCapturing(false);
      capture.setCapturingBlockId(null);
      addLog(`좌표 캡처: ${x}, ${y}`, 'success');
    },
    'capture-cancelled': () => {
      capture.setIsCapturing(false);
      capture.setCapturingBlockId(null);
    },
    'schedule-fired': fired('스케줄 실행'),
    'hotkey-fired': fired('단축키 실행'),
  };
  useNativeEvents(handlers);

  const cancelCapture = useCallback(() => {
    capture.setIsCapturing(false);
    capture.setCapturingBlockId(null);
    safeInvoke('cancel_capture').catch(() => {});
  }, [capture]);

  const { setInstalledApps } = env;
  const storeIcon = useCallback(
    (path: string, iconDataUrl: string) =>
      setInstalledApps((apps) => apps.map((a) => (a.path === path ? { ...a, iconDataUrl } : a))),
    [setInstalledApps],
  );

  const hasBlocks = !!active && active.blocks.length > 0;

  return (
    <div
      className="flex h-screen w-screen overflow-hidden bg-[#121214] text-[#f2f2f4]"
      data-update-status={updater.status}
    >
      <Sidebar
        collapsed={sidebarCollapsed}
        onToggle={() => setSidebarCollapsed((c) => !c)}
        workflows={workflows}
        activeId={activeId}
        onSelect={(id) => setActiveId(id)}
        onNew={() => setShowNewModal(true)}
        onDelete={(id) => wf.handleDelete(id)}
        onToggleSchedule={(id, enabled) => wf.toggleWorkflowSchedule(id, enabled)}
        formatHotkey={(hk) => formatChord(hk.modifiers, hk.key, hk.code)}
      />
      <main className="flex min-w-0 flex-1 flex-col">
        <Header
          workflowName={active ? active.name : null}
          onRename={(name) => updateActive({ name })}
          isRunning={isRunning}
          hasBlocks={hasBlocks}
          onClear={() => {
            updateActive({ blocks: [], edges: [] });
            addLog('블록 비움', 'system');
          }}
          onRun={() => void runWorkflow()}
          onStop={() => runner.stopWorkflow()}
          onHelp={() => setShowHelp(true)}
          onSettings={() => setShowSettings(true)}
          settingsAlert={!env.permissions.accessibility || !env.permissions.automation}
        />
        {active && (
          <div className="flex shrink-0 flex-col gap-2 border-b border-white/[0.06] bg-[#141416] px-4 py-2" data-testid="trigger-strip">
            <SchedulePanel schedule={active.schedule ?? DEFAULT_SCHEDULE} onChange={(schedule) => updateActive({ schedule })} />
            <HotkeyPanel
              key={active.id}
              hotkey={active.hotkey ?? emptyHotkey()}
              workflowId={active.id}
              workflows={workflows}
              installedApps={env.installedApps}
              onChange={(hotkey) => updateActive({ hotkey })}
              onAppsUpdate={storeIcon}
            />
          </div>
        )}
        <RecordingPanel
          isRecording={recorder.isRecording}
          loading={recorder.loading}
          sessions={recorder.sessions}
          liveEvents={recorder.liveEvents}
          selectedDetail={recorder.selectedDetail}
          onStart={() => void recorder.startRecording()}
          onStop={() => void recorder.stopRecording()}
          onSelectSession={(id) => void recorder.loadSession(id)}
          onDeleteSession={(id) => void recorder.deleteSession(id)}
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
              onChange={({ blocks, edges }) => updateActive({ blocks, edges })}
              onAppsUpdate={storeIcon}
              onStartCapture={capture.startCaptureMode}
              onTestBlock={(id) => void runner.testBlock(id)}
            />
          ) : (
            <div className="flex h-full items-center justify-center bg-[radial-gradient(circle_at_50%_40%,rgba(100,210,255,0.05),transparent_60%)]">
              <button
                type="button"
                onClick={() => setShowNewModal(true)}
                className="rounded-xl bg-white/[0.05] px-5 py-3 text-[13px] font-medium text-white/80 ring-1 ring-white/[0.08] transition-colors hover:bg-white/[0.09] hover:text-white"
              >
                {t('app.createWorkflow')}
              </button>
            </div>
          )}
          {capture.isCapturing && <CaptureOverlay onCancel={cancelCapture} />}
        </div>
        <LogPane logs={logs} />
      </main>
      <BlockLibrary onAdd={(type) => wf.addBlock(type)} disabled={!active || isRunning || runner.testingBlockId !== null} />

      <NewWorkflowModal
        open={showNewModal}
        onClose={() => setShowNewModal(false)}
        onBlank={() => wf.handleNewBlank()}
        onPreset={(preset) => wf.handleNewPreset(preset)}
      />
      <SettingsModal
        open={showSettings}
        onClose={() => setShowSettings(false)}
        permissions={env.permissions}
        requesting={env.requestingPermission}
        shellReady={env.shellReady}
        appIdentity={env.appIdentity}
        needsRestartHint={env.needsRestartHint}
        onRequest={(k) => void env.requestPermission(k)}
        onRefresh={() => void env.checkRealPermissions()}
      />
      <HelpModal open={showHelp} onClose={() => setShowHelp(false)} />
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
          onInstall={() => void updater.installUpdate()}
          onDismiss={() => setUpdateDismissed(true)}
        />
      )}
    </div>
  );
}
