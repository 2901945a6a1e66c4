import { describe, expect, it } from 'vitest';
import { PRESETS } from '../lib/presets';
import { features } from '../lib/product';
import { FIELD_CLASS } from './ui';
import { BLOCK_GROUPS, MODULES, executeModule, getBlock, listBlocksByGroup, listPaletteBlocks } from './registry';
import { BLOCK_TYPES, type BlockModule } from './types';

// Catalogue of every block type: label, hint, defaultTitle, group, release (defaultValue where fixed).
const CATALOGUE: Record<string, [string, string, string, string, 1 | 2, string | null]> = {
  open_app: ['앱 열기', '설치된 앱을 전면으로', '앱 열기', '앱', 2, 'Safari'],
  open_finder: ['Finder 열기', '경로의 폴더를 Finder로', 'Finder 열기', '앱', 1, null],
  favorite: ['즐겨찾기', '실행 시 목록에서 선택해 열기', '즐겨찾기', '앱', 1, 'favoriteId:'],
  delay: ['대기', '초 단위 지연', '대기', '앱', 1, '2'],
  system_control: ['앱 제어', '실행·종료·포커스', '앱 제어', '앱', 2, 'app:Google Chrome;action:launch'],
  keystroke: ['타이핑', '텍스트 입력', '타이핑', '입력', 1, 'Hello'],
  shortcut: ['키 누르기', 'Enter · Space · ⌘C …', '키 누르기', '입력', 1, 'modifiers:;key:'],
  mouse_click: ['마우스 클릭', '좌표 클릭', '마우스 클릭', '입력', 1, 'x:540,y:380,btn:left'],
  notification: ['알림', '시스템 배너', '알림', '입력', 1, '완료되었습니다'],
  web_navigate: ['웹 URL 열기', '브라우저 주소창 이동', '웹 URL 열기', '웹', 1, null],
  web_click: ['웹 요소 클릭', 'CSS selector 우선 · 좌표 폴백', '웹 요소 클릭', '웹', 2, 'browser:Google Chrome;selector:;x:0;y:0;btn:left'],
  web_extract: ['웹 정보 추출', 'OG·링크·이미지·본문', '웹 정보 추출', '웹', 2, 'browser:Google Chrome;kind:og;selector:;output:log'],
  web_loading_wait: ['웹 로딩 대기', 'DOM 완료 대기', '웹 로딩 대기', '웹', 2, 'mode:applescript;browser:Google Chrome;timeout:25'],
  applescript: ['AppleScript', 'osascript 실행', 'AppleScript', '스크립트', 1, 'tell application "Safari"\n  activate\nend tell'],
  shell: ['Shell', '터미널 명령', 'Shell', '스크립트', 1, 'echo hello'],
  script: ['스크립트', 'Python / Bash 코드 실행', '스크립트', '스크립트', 1, 'runtime:python3;code:cHJpbnQoImhlbGxvIGZyb20gTGFya3NwdXIiKQo='],
  if: ['IF 조건', 'true / false 분기로 실행 경로 선택', 'IF', '흐름', 1, 'expression:$json.sheetReady'],
  google_sheets: ['Google Sheets', 'API로 행·범위 읽기/쓰기', 'Sheets 작업', '데이터', 2, 'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:'],
  clipboard_image_check: ['클립보드 이미지 검사', '이미지가 있을 때만 계속', '클립보드에 이미지 있나?', '데이터', 2, ''],
  ai: ['AI', '로컬 Gemma로 프롬프트 실행', 'AI 요청', '데이터', 2, 'model:e2b;prompt:'],
};

const PALETTE: [string, string[]][] = [
  ['앱', ['open_finder', 'favorite', 'delay']],
  ['입력', ['keystroke', 'shortcut', 'mouse_click', 'notification']],
  ['웹', ['web_navigate']],
  ['흐름', ['if']],
  ['스크립트', ['applescript', 'shell', 'script']],
];

describe('registry', () => {
  it('holds registered modules in registry order, each with its catalogue metadata', () => {
    expect(Object.keys(CATALOGUE)).toEqual([...BLOCK_TYPES]);
    expect(MODULES.map((m) => m.meta.type)).toEqual(BLOCK_TYPES.filter((t) => MODULES.some((m) => m.meta.type === t)));
    for (const m of MODULES) {
      const [label, hint, defaultTitle, group, release, defaultValue] = CATALOGUE[m.meta.type];
      expect([m.meta.label, m.meta.hint, m.meta.defaultTitle, m.meta.group, m.meta.release ?? 1], m.meta.type).toEqual([label, hint, defaultTitle, group, release]);
      if (defaultValue !== null) expect(m.meta.defaultValue, m.meta.type).toBe(defaultValue);
      expect(getBlock(m.meta.type)).toBe(m);
      expect(typeof m.icon === 'function' || typeof m.icon === 'object', m.meta.type).toBe(true);
    }
  });

  it('palette groups are those of this build, for the modules registered so far', () => {
    const registered = new Set(MODULES.map((m) => m.meta.type as string));
    const expected = PALETTE.map(([group, types]) => ({ group, types: types.filter((t) => registered.has(t)) })).filter((g) => g.types.length);
    expect(listBlocksByGroup().map((g) => ({ group: g.group, types: g.blocks.map((b) => b.meta.type) }))).toEqual(expected);
    expect(listPaletteBlocks().every((m) => (m.meta.release ?? 1) === 1)).toBe(true);
    expect(BLOCK_GROUPS).toEqual(['앱', '입력', '웹', '데이터', '흐름', '스크립트']);
  });

  it('a module that throws becomes a failure with name and message', async () => {
    const b = { id: 'b', type: 'shell', title: '', value: '', position: { x: 0, y: 0 } };
    const throwing = (e: unknown) => ({ meta: CATALOGUE.shell, execute: async () => { throw e; } }) as unknown as BlockModule;
    await expect(executeModule(throwing(new TypeError('x is not a function')), b, {})).resolves.toEqual({ ok: false, error: 'TypeError: x is not a function' });
    await expect(executeModule(throwing('plain'), b, {})).resolves.toEqual({ ok: false, error: 'plain' });
  });
});

describe('fixed data', () => {
  it('field class, flags, preset', () => {
    expect(FIELD_CLASS).toBe(
      'w-full h-8 px-2.5 rounded-lg text-xs bg-[#1a1a1d] ring-1 ring-white/8 text-[#f2f2f4] focus:outline-none focus:ring-white/20 disabled:opacity-50',
    );
    expect(features).toEqual({ aiPrompt: false, recordingAi: false });
    expect(PRESETS).toHaveLength(1);
    const [p] = PRESETS;
    expect(p.name).toBe('웹페이지 열기');
    expect(p.blocks).toEqual([{ id: 'f1', type: 'web_navigate', title: 'URL 열기', value: 'browser:Google Chrome;url:https://example.com;newTab:1' }]);
    expect(p.edges).toEqual([]);
    expect('hotkey' in p).toBe(false);
  });
});
