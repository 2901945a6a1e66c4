import { describe, expect, it } from 'vitest';
import { DICTIONARIES, en, ko } from './dictionaries';
import { dialogText } from './dialogs';
import { googleText } from './google';
import { blockLabelFor, fixedTexts, groupLabelFor, translate } from './index';
import { createLocaleStore } from './localeStore';
import { recorderText } from './recorder';

// key, ko, en — as the product's texts are written; settings.browserMode is checked separately.
const TABLE: [string, string, string][] = [
  ['app.settings', '설정', 'Settings'],
  ['app.help', '도움말', 'Help'],
  ['app.newWorkflow', '새 워크플로우', 'New workflow'],
  ['app.selectWorkflow', '워크플로우를 선택하세요', 'Select a workflow'],
  ['app.createWorkflow', '+ 새 워크플로우 만들기', '+ Create a workflow'],
  ['app.run', '실행', 'Run'],
  ['app.stop', '중단', 'Stop'],
  ['app.clear', '비우기', 'Clear'],
  ['app.log', 'Log', 'Log'],
  ['sidebar.empty', '저장된 워크플로우가 없습니다', 'No saved workflows'],
  ['sidebar.expand', '사이드바 펼치기', 'Expand sidebar'],
  ['sidebar.collapse', '접기', 'Collapse'],
  ['sidebar.delete', '삭제', 'Delete'],
  ['sidebar.deleteConfirm', '삭제할까요?', 'Delete this workflow?'],
  ['sidebar.cancel', '취소', 'Cancel'],
  ['sidebar.scheduleOn', '스케줄 켜기', 'Enable schedule'],
  ['sidebar.scheduleOff', '스케줄 끄기', 'Disable schedule'],
  ['settings.title', '설정', 'Settings'],
  ['settings.nativeOk', '네이티브 연결됨', 'Native connected'],
  ['settings.restartHint', '화면 기록 권한은 허용 후 앱을 완전히 종료했다가 다시 실행해야 반영될 수 있습니다.', 'After granting Screen Recording, fully quit and reopen the app for it to apply.'],
  ['settings.permAccessibility', '손쉬운 사용', 'Accessibility'],
  ['settings.permAccessibilityDesc', '키보드·마우스·전역 단축키에 필요합니다.', 'Required for keyboard, mouse, and global hotkeys.'],
  ['settings.permAutomation', '자동화', 'Automation'],
  ['settings.permAutomationDesc', 'AppleScript / System Events 제어에 필요합니다.', 'Required for AppleScript / System Events.'],
  ['settings.permScreen', '화면 기록', 'Screen Recording'],
  ['settings.permScreenDesc', '화면 기반 좌표·캡처에 사용됩니다.', 'Used for coordinate capture.'],
  ['settings.permNeeded', '필요', 'Needed'],
  ['settings.openSystem', '시스템 설정 열기', 'Open System Settings'],
  ['settings.waiting', '대기 중…', 'Waiting…'],
  ['settings.telemetry', '사용 통계 (옵트인)', 'Usage stats (opt-in)'],
  ['settings.telemetryDesc', '앱 버전·익명 이벤트만 전송합니다. 워크플로·키 입력은 포함하지 않습니다.', 'Sends app version and anonymous events only — never workflows or keystrokes.'],
  ['settings.language', '언어', 'Language'],
  ['settings.languageSystem', '시스템', 'System'],
  ['update.available', '업데이트 가능', 'Update available'],
  ['update.now', 'Update now', 'Update now'],
  ['update.downloading', '다운로드 중…', 'Downloading…'],
  ['update.ready', '재시작 중…', 'Relaunching…'],
  ['update.dismiss', '닫기', 'Dismiss'],
  ['update.failed', '업데이트 실패', 'Update failed'],
  ['blocks.group.app', '앱', 'App'],
  ['blocks.group.input', '입력', 'Input'],
  ['blocks.group.web', '웹', 'Web'],
  ['blocks.group.script', '스크립트', 'Script'],
  ['blocks.group.data', '데이터', 'Data'],
  ['blocks.group.flow', '흐름', 'Flow'],
];

describe('dictionaries', () => {
  it("hold the frame's 46 keys and nothing else, every key in both languages", () => {
    const keys = [...TABLE.map((r) => r[0]), 'settings.browserMode'];
    expect(keys).toHaveLength(46);
    expect(Object.keys(DICTIONARIES.ko).sort()).toEqual(keys.sort());
    expect(Object.keys(DICTIONARIES.en).sort()).toEqual(keys.sort());
    for (const [key, text] of Object.entries(en)) expect(text.trim(), key).not.toBe('');
  });
  it.each(TABLE)('%s', (key, k, e) => {
    expect(translate('ko', key)).toBe(k);
    expect(translate('en', key)).toBe(e);
  });
  it('tell the user in browser mode to start the desktop app with the one developer command', () => {
    expect(ko['settings.browserMode']).toContain('make run');
    expect(en['settings.browserMode']).toContain('make run');
    expect(en['settings.browserMode']).toMatch(/desktop app/);
  });
});

describe('translate', () => {
  it.each([
    ['the current locale', 'ko', 'app.run', undefined, '실행'],
    ['the key itself when no dictionary has it', 'ko', 'no.such.key', undefined, 'no.such.key'],
    ['every occurrence of a placeholder', 'en', 'x {n} y {n} {m}', { n: 3, m: true }, 'x 3 y 3 true'],
    ['placeholders of unknown vars untouched', 'en', 'a {b}', { c: 1 }, 'a {b}'],
    ['the key itself for a name of an object built-in', 'en', 'toString', undefined, 'toString'],
    ['the key itself for constructor', 'ko', 'constructor', undefined, 'constructor'],
  ] as const)('gives %s', (_n, loc, key, vars, out) => {
    expect(translate(loc, key, vars)).toBe(out);
  });
});

describe('fixed texts', () => {
  it('are the same Korean texts whatever the locale', () => {
    const s = createLocaleStore({ storage: () => undefined, navigator: () => ({ language: 'en-US' }) });
    expect(s.getLocale()).toBe('en');
    expect(recorderText('recorder.log.startFailed', { error: 'x' })).toBe('녹화 시작 실패: x');
    expect(dialogText('favorites.title')).toBe('즐겨찾기');
    expect(googleText('google.title')).toBe('Google Sheets 연결');
    expect(fixedTexts({ a: '가 {n}' })('a', { n: 1 })).toBe('가 1');
    expect(fixedTexts({})('hasOwnProperty')).toBe('hasOwnProperty');
  });
});

describe('palette labels', () => {
  const meta = { type: 'shortcut', label: '키 누르기', hint: '힌트', en: { label: 'Key press', hint: 'Enter · Space · ⌘C…' }, group: 'input' };
  it.each([
    ['en', 'Key press', 'Enter · Space · ⌘C…'],
    ['ko', '키 누르기', '힌트'],
  ] as const)('in %s', (loc, label, hint) => {
    expect(blockLabelFor(meta, loc)).toMatchObject({ type: 'shortcut', label, hint, group: 'input' });
  });
  it.each([
    ['app', '앱', 'App'], ['input', '입력', 'Input'], ['web', '웹', 'Web'], ['script', '스크립트', 'Script'], ['data', '데이터', 'Data'], ['flow', '흐름', 'Flow'], ['other', 'other', 'other'],
  ])('group %s', (g, k, e) => {
    expect(groupLabelFor(g, 'ko')).toBe(k);
    expect(groupLabelFor(g, 'en')).toBe(e);
  });
});
