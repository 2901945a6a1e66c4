import { describe, expect, it } from 'vitest';
import type { KeyChord } from './keyboardChord';
import type { Workflow, WorkflowBlock, WorkflowHotkey } from './workflowGraph';
import { appMatches, checkHotkeyConflicts, emptyHotkey, KNOWN_SHORTCUTS, scopesOverlap, suggestChords } from './workflowHotkey';

const hk = (modifiers: string[], key: string, code = '', scope = 'app', appName = ''): WorkflowHotkey => ({ enabled: true, modifiers, key, code, scope, appName });
const wf = (id: string, name: string, hotkey: WorkflowHotkey | null, blocks: [string, string, string][] = []): Workflow => ({
  id,
  name,
  blocks: blocks.map(([type, title, value], i) => ({ id: `b${i}`, type, title, value, position: { x: 0, y: 0 } })),
  edges: [],
  schedule: null,
  hotkey,
  updatedAt: 1,
});

// Stands in for the block modules: here a key press block keeps its chord as JSON.
const press = (modifiers: string[], key: string, code = '') => JSON.stringify({ modifiers, key, code });
const pressed = (b: WorkflowBlock): KeyChord | null => (b.type === 'shortcut' ? (JSON.parse(b.value) as KeyChord) : null);
const check = (hotkey: Partial<WorkflowHotkey>, list: Workflow[], current: string | null) => checkHotkeyConflicts(hotkey, list, current, pressed);

describe('hotkey conflicts', () => {
  it('Command+S in a workflow with a Command+S block: own block, then the six table rows, system first in the warning', () => {
    const list = [wf('me', '저장 루틴', null, [['shortcut', '저장 누르기', press(['cmd'], 's', 'KeyS')], ['shortcut', '', press(['cmd'], 's')], ['shell', 'S', press(['cmd'], 's')]])];
    const r = check(hk(['meta'], 'S', 'KeyS'), list, 'me');
    expect(r.conflicts.map((c) => [c.kind, c.message])).toEqual([
      ['same_workflow', '⌘S는 이 워크플로우의 「저장 누르기」 블록과 같습니다.'],
      ['same_workflow', '⌘S는 이 워크플로우의 「키 누르기」 블록과 같습니다.'],
      ['app_shortcut', '⌘S는 macOS 공통의 저장 단축키와 충돌할 수 있습니다.'],
      ['app_shortcut', '⌘S는 Figma의 저장 단축키와 충돌할 수 있습니다.'],
      ['app_shortcut', '⌘S는 Visual Studio Code의 저장 단축키와 충돌할 수 있습니다.'],
      ['app_shortcut', '⌘S는 Code의 저장 단축키와 충돌할 수 있습니다.'],
      ['app_shortcut', '⌘S는 Adobe Photoshop의 저장 단축키와 충돌할 수 있습니다.'],
      ['app_shortcut', '⌘S는 Photoshop의 저장 단축키와 충돌할 수 있습니다.'],
    ]);
    expect(r.conflicts[2].appName).toBe('시스템');
    expect(r.warning).toBe('⌘S는 macOS 공통의 저장 단축키와 충돌할 수 있습니다. 계속 등록하시겠습니까?');
    expect(r.suggestions).toEqual(['⌥⌘S', '⌃⌘S', '⌃⌥⌘S']);
    expect(r.suggestionChords[0]).toEqual({ modifiers: ['alt', 'cmd'], key: 's', code: 'KeyS' });
  });

  it('an app scope narrows the table: Figma gets "t" but not Chrome\'s cmd+t; substring names match', () => {
    const figma = (mods: string[], key: string, app = 'Figma') => check(hk(mods, key, '', 'app', app), [], null).conflicts.map((c) => c.message);
    expect(figma([], 't')).toEqual(['T는 Figma의 텍스트 단축키와 충돌할 수 있습니다.']);
    expect(figma(['cmd'], 't')).toEqual([]);
    expect(figma(['cmd'], 't', ' google chrome ')).toEqual(['⌘T는 Google Chrome의 새 탭 단축키와 충돌할 수 있습니다.']);
    expect(figma(['cmd'], 't', 'Chrome')).toEqual(['⌘T는 Google Chrome의 새 탭 단축키와 충돌할 수 있습니다.']);
    // global and app-without-name see every row
    expect(check(hk(['cmd'], 't', 'KeyT', 'global', 'Figma'), [], null).conflicts).toHaveLength(4);
    expect(check(hk(['cmd'], 't', 'KeyT', 'app', ''), [], null).conflicts).toHaveLength(4);
  });

  it.each([
    ['global vs app', hk(['ctrl'], 'k', 'KeyK', 'global'), hk(['ctrl'], 'k', '', 'app', 'Slack'), true],
    ['app vs global', hk(['ctrl'], 'k', '', 'app', 'Slack'), hk(['ctrl'], 'k', 'KeyK', 'global'), true],
    ['two apps', hk(['ctrl'], 'k', 'KeyK', 'app', 'Slack'), hk(['ctrl'], 'k', 'KeyK', 'app', 'Figma'), false],
    ['same app, other case', hk(['ctrl'], 'k', 'KeyK', 'app', 'slack '), hk(['ctrl'], 'k', 'KeyK', 'app', 'Slack'), true],
    ['containment does not overlap', hk(['ctrl'], 'k', 'KeyK', 'app', 'Code'), hk(['ctrl'], 'k', 'KeyK', 'app', 'Visual Studio Code'), false],
    ['empty app name overlaps every app', hk(['ctrl'], 'k', 'KeyK', 'app', ''), hk(['ctrl'], 'k', 'KeyK', 'app', 'Figma'), true],
    ['other chord', hk(['ctrl'], 'k', 'KeyK', 'global'), hk(['ctrl', 'shift'], 'k', 'KeyK', 'global'), false],
  ])('other workflows: %s', (_n, mine, theirs, conflicts) => {
    const list = [wf('me', 'Me', null), wf('o', '다른 흐름', theirs), wf('off', 'Off', { ...theirs, enabled: false }), wf('nokey', 'No key', { ...theirs, key: ' ', code: '' })];
    const r = check(mine, list, 'me');
    expect(r.conflicts).toEqual(conflicts ? [{ kind: 'other_workflow', message: '⌃K는 워크플로우 「다른 흐름」에서 이미 사용 중입니다.', workflowName: '다른 흐름' }] : []);
    expect(r.warning).toBe(conflicts ? '⌃K는 워크플로우 「다른 흐름」에서 이미 사용 중입니다. 계속 등록하시겠습니까?' : '');
    if (_n !== 'other chord') expect(scopesOverlap(mine, theirs)).toBe(conflicts);
    // the own workflow's hotkey never conflicts with itself
    expect(check(mine, [wf('o', 'x', mine)], 'o').conflicts).toEqual([]);
  });

  it('warning priority, dedupe, and the empty chord', () => {
    const other = wf('o', 'Other', hk(['cmd'], 'c', 'KeyC', 'global'));
    const twice = wf('p', 'Other', hk(['cmd'], 'c', '', 'global'));
    const r = check(hk(['cmd'], 'c', 'KeyC', 'global'), [wf('me', 'Me', null, [['shortcut', 'Copy', press(['cmd'], 'c')]]), other, twice], 'me');
    expect(r.conflicts.map((c) => c.kind)).toEqual(['same_workflow', 'other_workflow', 'app_shortcut', 'app_shortcut']);
    expect(r.warning).toBe('⌘C는 macOS 공통의 복사 단축키와 충돌할 수 있습니다. 계속 등록하시겠습니까?');
    const noTable = check(hk(['cmd', 'ctrl'], 'c', 'KeyC', 'global'), [wf('me', 'Me', null, [['shortcut', 'Mine', press(['ctrl', 'cmd'], 'c')]]), { ...other, hotkey: hk(['ctrl', 'cmd'], 'c', 'KeyC', 'global') }], 'me');
    expect(noTable.warning).toBe('⌃⌘C는 워크플로우 「Other」에서 이미 사용 중입니다. 계속 등록하시겠습니까?');
    expect(check(hk(['cmd'], ' ', ''), [other], 'me')).toEqual({ conflicts: [], warning: '', suggestions: [], suggestionChords: [] });
  });

  it.each([
    [['cmd'], 's', 'KeyS', ['alt,cmd', 'ctrl,cmd', 'ctrl,alt,cmd']],
    [[], 't', '', ['alt', 'ctrl', 'ctrl,alt']],
    [['ctrl', 'alt'], 'k', 'KeyK', ['ctrl,alt,shift', 'ctrl,cmd', 'alt,shift,cmd']],
    [['alt', 'shift', 'cmd'], 'p', 'KeyP', ['ctrl,alt,shift,cmd', 'ctrl,alt', 'ctrl,cmd']],
  ])('suggestChords(%j + %s)', (mods, key, code, want) => {
    const got = suggestChords({ modifiers: mods, key, code });
    expect(got.map((c) => c.modifiers.join(','))).toEqual(want);
    expect(got.every((c) => c.key === key && c.code === code)).toBe(true);
  });

  it('fixed data', () => {
    expect(KNOWN_SHORTCUTS).toHaveLength(37);
    expect(KNOWN_SHORTCUTS.find((r) => r.action === '프레임으로 그룹')).toEqual({ app: 'Figma', action: '프레임으로 그룹', modifiers: ['cmd', 'alt'], key: 'g' });
    expect(emptyHotkey()).toEqual({ enabled: false, modifiers: [], key: '', code: '', scope: 'app', appName: '' });
    expect([appMatches('', 'Figma'), appMatches('x', '시스템'), appMatches('Adobe Photoshop 2024', 'Photoshop'), appMatches('Slack', 'Figma')]).toEqual([true, true, true, false]);
  });
});
