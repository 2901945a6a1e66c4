// The frame of the window (header, sidebar, settings, update toast, palette groups and the English palette
// labels) speaks through these two dictionaries. Everything else is Korean in every locale: block editors
// and panels keep their texts where they are used, and the recording panel, the list dialogs and the Google
// parts keep theirs in fixed tables (recorder.ts, dialogs.ts, google.ts); block results and log lines are
// Korean everywhere.

/** The one command that starts the desktop application during development. */
export const DEV_COMMAND = 'make run';

export const ko = {
  'app.settings': '설정',
  'app.help': '도움말',
  'app.newWorkflow': '새 워크플로우',
  'app.selectWorkflow': '워크플로우를 선택하세요',
  'app.createWorkflow': '+ 새 워크플로우 만들기',
  'app.run': '실행',
  'app.stop': '중단',
  'app.clear': '비우기',
  'app.log': 'Log',
  'sidebar.empty': '저장된 워크플로우가 없습니다',
  'sidebar.expand': '사이드바 펼치기',
  'sidebar.collapse': '접기',
  'sidebar.delete': '삭제',
  'sidebar.deleteConfirm': '삭제할까요?',
  'sidebar.cancel': '취소',
  'sidebar.scheduleOn': '스케줄 켜기',
  'sidebar.scheduleOff': '스케줄 끄기',
  'settings.title': '설정',
  'settings.nativeOk': '네이티브 연결됨',
  'settings.browserMode': `브라우저 모드 — 네이티브 기능은 데스크톱 앱에서만 동작합니다. 터미널에서 ${DEV_COMMAND} 로 앱을 실행하세요.`,
  'settings.restartHint': '화면 기록 권한은 허용 후 앱을 완전히 종료했다가 다시 실행해야 반영될 수 있습니다.',
  'settings.permAccessibility': '손쉬운 사용',
  'settings.permAccessibilityDesc': '키보드·마우스·전역 단축키에 필요합니다.',
  'settings.permAutomation': '자동화',
  'settings.permAutomationDesc': 'AppleScript / System Events 제어에 필요합니다.',
  'settings.permScreen': '화면 기록',
  'settings.permScreenDesc': '화면 기반 좌표·캡처에 사용됩니다.',
  'settings.permNeeded': '필요',
  'settings.openSystem': '시스템 설정 열기',
  'settings.waiting': '대기 중…',
  'settings.telemetry': '사용 통계 (옵트인)',
  'settings.telemetryDesc': '앱 버전·익명 이벤트만 전송합니다. 워크플로·키 입력은 포함하지 않습니다.',
  'settings.language': '언어',
  'settings.languageSystem': '시스템',
  'update.available': '업데이트 가능',
  'update.now': 'Update now',
  'update.downloading': '다운로드 중…',
  'update.ready': '재시작 중…',
  'update.dismiss': '닫기',
  'update.failed': '업데이트 실패',
  'blocks.group.app': '앱',
  'blocks.group.input': '입력',
  'blocks.group.web': '웹',
  'blocks.group.script': '스크립트',
  'blocks.group.data': '데이터',
  'blocks.group.flow': '흐름',
} as const;

export type DictKey = keyof typeof ko;
export type Dictionary = Record<DictKey, string>;

export const en: Dictionary = {
  'app.settings': 'Settings',
  'app.help': 'Help',
  'app.newWorkflow': 'New workflow',
  'app.selectWorkflow': 'Select a workflow',
  'app.createWorkflow': '+ Create a workflow',
  'app.run': 'Run',
  'app.stop': 'Stop',
  'app.clear': 'Clear',
  'app.log': 'Log',
  'sidebar.empty': 'No saved workflows',
  'sidebar.expand': 'Expand sidebar',
  'sidebar.collapse': 'Collapse',
  'sidebar.delete': 'Delete',
  'sidebar.deleteConfirm': 'Delete this workflow?',
  'sidebar.cancel': 'Cancel',
  'sidebar.scheduleOn': 'Enable schedule',
  'sidebar.scheduleOff': 'Disable schedule',
  'settings.title': 'Settings',
  'settings.nativeOk': 'Native connected',
  'settings.browserMode': `Browser mode — native features work only in the desktop app. Start it from a terminal with ${DEV_COMMAND}.`,
  'settings.restartHint': 'After granting Screen Recording, fully quit and reopen the app for it to apply.',
  'settings.permAccessibility': 'Accessibility',
  'settings.permAccessibilityDesc': 'Required for keyboard, mouse, and global hotkeys.',
  'settings.permAutomation': 'Automation',
  'settings.permAutomationDesc': 'Required for AppleScript / System Events.',
  'settings.permScreen': 'Screen Recording',
  'settings.permScreenDesc': 'Used for coordinate capture.',
  'settings.permNeeded': 'Needed',
  'settings.openSystem': 'Open System Settings',
  'settings.waiting': 'Waiting…',
  'settings.telemetry': 'Usage stats (opt-in)',
  'settings.telemetryDesc': 'Sends app version and anonymous events only — never workflows or keystrokes.',
  'settings.language': 'Language',
  'settings.languageSystem': 'System',
  'update.available': 'Update available',
  'update.now': 'Update now',
  'update.downloading': 'Downloading…',
  'update.ready': 'Relaunching…',
  'update.dismiss': 'Dismiss',
  'update.failed': 'Update failed',
  'blocks.group.app': 'App',
  'blocks.group.input': 'Input',
  'blocks.group.web': 'Web',
  'blocks.group.script': 'Script',
  'blocks.group.data': 'Data',
  'blocks.group.flow': 'Flow',
};

export const DICTIONARIES: Record<'ko' | 'en', Record<string, string>> = {
  ko,
  en,
};

/** English palette labels and hints; types without a row keep their own. */
export const EN_BLOCK_LABELS: Record<string, { label: string; hint: string }> = {
  open_finder: { label: 'Open Finder', hint: 'Open a folder in Finder' },
  favorite: { label: 'Favorites', hint: 'Pick from your list at run time' },
  delay: { label: 'Wait', hint: 'Delay in seconds' },
  keystroke: { label: 'Type', hint: 'Type text' },
  shortcut: { label: 'Key press', hint: 'Enter · Space · ⌘C…' },
  mouse_click: { label: 'Mouse click', hint: 'Click at coordinates' },
  notification: { label: 'Notification', hint: 'System banner' },
  web_navigate: { label: 'Open URL', hint: 'Open a URL in the browser' },
  if: { label: 'IF', hint: 'Branch true / false' },
  applescript: { label: 'AppleScript', hint: 'Run osascript' },
  shell: { label: 'Shell', hint: 'Run a shell command' },
  script: { label: 'Script', hint: 'Run Python / Bash' },
};

export const GROUP_KEYS: Record<string, DictKey> = {
  앱: 'blocks.group.app',
  입력: 'blocks.group.input',
  웹: 'blocks.group.web',
  스크립트: 'blocks.group.script',
  데이터: 'blocks.group.data',
  흐름: 'blocks.group.flow',
};
