// A workflow hotkey against everything it may collide with: the workflow's own key-press blocks, the
// other workflows' hotkeys and the well-known shortcuts of common applications.
import { chordsEqual, formatChord, normalizeModifiers, type KeyChord } from './keyboardChord';
import type { Workflow, WorkflowBlock, WorkflowHotkey } from './workflowGraph';

export type ConflictKind = 'same_workflow' | 'other_workflow' | 'app_shortcut';

export interface HotkeyConflict {
  kind: ConflictKind;
  message: string;
  workflowName?: string;
  appName?: string;
}

export interface HotkeyCheckResult {
  conflicts: HotkeyConflict[];
  warning: string;
  suggestions: string[];
  suggestionChords: KeyChord[];
}

/** The hotkey panel's hotkey of a workflow that has none. */
export function emptyHotkey(): WorkflowHotkey & { scope: string; appName: string } {
  return { enabled: false, modifiers: [], key: '', code: '', scope: 'app', appName: '' };
}

const SYSTEM = '시스템';

interface KnownShortcut {
  app: string;
  action: string;
  modifiers: string[];
  key: string;
}

const row = (app: string, action: string, chord: string): KnownShortcut => {
  const parts = chord.split(' ');
  return { app, action, key: parts[parts.length - 1], modifiers: parts.slice(0, -1) };
};

export const KNOWN_SHORTCUTS: readonly KnownShortcut[] = [
  row(SYSTEM, '저장', 'cmd s'),
  row(SYSTEM, '복사', 'cmd c'),
  row(SYSTEM, '붙여넣기', 'cmd v'),
  row(SYSTEM, '잘라내기', 'cmd x'),
  row(SYSTEM, '전체 선택', 'cmd a'),
  row(SYSTEM, '실행 취소', 'cmd z'),
  row(SYSTEM, '인쇄', 'cmd p'),
  row(SYSTEM, '찾기', 'cmd f'),
  row(SYSTEM, '새로 만들기', 'cmd n'),
  row(SYSTEM, '닫기', 'cmd w'),
  row(SYSTEM, '종료', 'cmd q'),
  row('Figma', '저장', 'cmd s'),
  row('Figma', '복사', 'cmd c'),
  row('Figma', '그룹', 'cmd g'),
  row('Figma', '프레임으로 그룹', 'cmd alt g'),
  row('Figma', '컴포넌트 생성', 'cmd alt k'),
  row('Figma', '텍스트', 't'),
  row('Figma', '손도구', 'h'),
  row('Figma', '펜', 'p'),
  row('Figma', '실행 취소', 'cmd z'),
  row('Visual Studio Code', '저장', 'cmd s'),
  row('Visual Studio Code', '커맨드 팔레트', 'cmd shift p'),
  row('Visual Studio Code', '빠른 열기', 'cmd p'),
  row('Code', '저장', 'cmd s'),
  row('Code', '빠른 열기', 'cmd p'),
  row('Adobe Photoshop', '저장', 'cmd s'),
  row('Adobe Photoshop', '자유 변형', 'cmd t'),
  row('Adobe Photoshop', '레이어 복제', 'cmd j'),
  row('Photoshop', '저장', 'cmd s'),
  row('Photoshop', '자유 변형', 'cmd t'),
  row('Google Chrome', '새 탭', 'cmd t'),
  row('Google Chrome', '주소창', 'cmd l'),
  row('Google Chrome', '새로고침', 'cmd r'),
  row('Safari', '새 탭', 'cmd t'),
  row('Safari', '주소창', 'cmd l'),
  row('Slack', '빠른 전환', 'cmd k'),
  row('Slack', '볼드', 'cmd b'),
];

type Scoped = Pick<WorkflowHotkey, 'scope' | 'appName'>;

const isGlobal = (h: Scoped) => (h.scope ?? 'app').toLowerCase() === 'global';
const appKey = (name: string | null | undefined) => (name ?? '').trim().toLowerCase();

/** Whether two hotkeys can be live at the same time. */
export function scopesOverlap(a: Scoped, b: Scoped): boolean {
  if (isGlobal(a) || isGlobal(b)) return true;
  const x = appKey(a.appName);
  const y = appKey(b.appName);
  return !x || !y || x === y;
}

/** Whether a known shortcut of `tableApp` applies to the hotkey's application. */
export function appMatches(appName: string | null | undefined, tableApp: string): boolean {
  const mine = appKey(appName);
  if (!mine || tableApp === SYSTEM) return true;
  const theirs = tableApp.toLowerCase();
  return mine.includes(theirs) || theirs.includes(mine);
}

const chordOf = (c: Partial<KeyChord>): KeyChord => ({
  modifiers: normalizeModifiers(c.modifiers),
  key: (c.key ?? '').toLowerCase(),
  code: (c.code ?? '').trim(),
});

const hasChord = (c: Partial<KeyChord>) => !!((c.key ?? '').trim() || (c.code ?? '').trim());

export function suggestChords(chord: Partial<KeyChord>, max = 3): KeyChord[] {
  if (!hasChord(chord)) return [];
  const base = chordOf(chord);
  const own = base.modifiers.join('+');
  const sets: string[][] = [
    [...base.modifiers, 'alt'],
    [...base.modifiers, 'ctrl'],
    [...base.modifiers, 'ctrl', 'alt'],
    [...base.modifiers, 'shift', 'alt'],
    ['ctrl', 'alt'],
    ['cmd', 'ctrl'],
    ['cmd', 'alt', 'shift'],
  ];
  const out: KeyChord[] = [];
  const seen = new Set<string>();
  for (const set of sets) {
    const modifiers = normalizeModifiers(set);
    const joined = modifiers.join('+');
    if (joined === own || modifiers.length === 0) continue;
    const id = `${joined}|${base.code || base.key}`;
    if (seen.has(id)) continue;
    seen.add(id);
    out.push({ modifiers, key: base.key, code: base.code });
    if (out.length >= max) break;
  }
  return out;
}

export function checkHotkeyConflicts(
  hotkey: Partial<WorkflowHotkey>,
  workflows: readonly Workflow[],
  currentWorkflowId: string | null | undefined,
  /** The chord a block presses, if its type presses one. */
  keyChordOf: (block: WorkflowBlock) => KeyChord | null,
): HotkeyCheckResult {
  const chord = chordOf(hotkey);
  if (!hasChord(chord)) return { conflicts: [], warning: '', suggestions: [], suggestionChords: [] };
  const label = formatChord(chord.modifiers, chord.key, chord.code);
  const found: HotkeyConflict[] = [];

  const current = workflows.find((w) => w.id === currentWorkflowId);
  for (const b of current?.blocks ?? []) {
    const pressed = keyChordOf(b);
    if (!pressed || !chordsEqual(chord, pressed)) continue;
    found.push({ kind: 'same_workflow', message: `${label}는 이 워크플로우의 「${b.title?.trim() ? b.title : '키 누르기'}」 블록과 같습니다.` });
  }

  const mine: Scoped = { scope: hotkey.scope ?? 'app', appName: hotkey.appName ?? '' };
  for (const w of workflows) {
    const other = w.hotkey;
    if (w.id === currentWorkflowId || !other?.enabled || !hasChord(other)) continue;
    if (!chordsEqual(chord, chordOf(other)) || !scopesOverlap(mine, other)) continue;
    found.push({ kind: 'other_workflow', message: `${label}는 워크플로우 「${w.name}」에서 이미 사용 중입니다.`, workflowName: w.name });
  }

  const appScoped = !isGlobal(mine) && !!appKey(mine.appName);
  for (const r of KNOWN_SHORTCUTS) {
    if (!chordsEqual(chord, r)) continue;
    if (appScoped && r.app !== SYSTEM && !appMatches(mine.appName, r.app)) continue;
    const app = r.app === SYSTEM ? 'macOS 공통' : r.app;
    found.push({ kind: 'app_shortcut', message: `${label}는 ${app}의 ${r.action} 단축키와 충돌할 수 있습니다.`, appName: r.app });
  }

  const messages = new Set<string>();
  const conflicts = found.filter((c) => (messages.has(c.message) ? false : (messages.add(c.message), true)));
  const first = conflicts.find((c) => c.kind === 'app_shortcut') ?? conflicts.find((c) => c.kind === 'other_workflow') ?? conflicts[0];
  const suggestionChords = suggestChords(chord);
  return {
    conflicts,
    warning: first ? `${first.message} 계속 등록하시겠습니까?` : '',
    suggestions: suggestionChords.map((c) => formatChord(c.modifiers, c.key, c.code)),
    suggestionChords,
  };
}
