import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { DICTIONARIES } from '../i18n/dictionaries';
import { blockLabelFor, groupLabelFor } from '../i18n';
import { checkHotkeyConflicts } from '../lib/workflowHotkey';
import type { WorkflowBlock } from '../lib/workflowGraph';
import { PRESETS } from '../lib/presets';
import { features } from '../lib/product';
import { FIELD_CLASS } from '../fields/ui';
import { BLOCK_GROUPS, MODULES, executeModule, getBlock, keyChordOf, listBlocksByGroup, listPaletteBlocks, outputSchemaOf } from './registry';
import type { BlockModule } from './types';

// Catalogue of every block type, in registry order: label, hint, English label and hint, defaultTitle, group,
// release (defaultValue where fixed).
const CATALOGUE: Record<string, [string, string, string, string, string, string, 1 | 2, string | null]> = {
  open_app: ['앱 열기', '설치된 앱을 전면으로', 'Open app', 'Bring an installed app to the front', '앱 열기', 'app', 2, 'Safari'],
  open_finder: ['Finder 열기', '경로의 폴더를 Finder로', 'Open Finder', 'Open a folder in Finder', 'Finder 열기', 'app', 1, null],
  favorite: ['즐겨찾기', '실행 시 목록에서 선택해 열기', 'Favorites', 'Pick from your list at run time', '즐겨찾기', 'app', 1, 'favoriteId:'],
  delay: ['대기', '초 단위 지연', 'Wait', 'Delay in seconds', '대기', 'app', 1, '2'],
  system_control: ['앱 제어', '실행·종료·포커스', 'App control', 'Launch · focus · quit', '앱 제어', 'app', 2, 'app:Google Chrome;action:launch'],
  keystroke: ['타이핑', '텍스트 입력', 'Type', 'Type text', '타이핑', 'input', 1, 'Hello'],
  shortcut: ['키 누르기', 'Enter · Space · ⌘C …', 'Key press', 'Enter · Space · ⌘C…', '키 누르기', 'input', 1, 'modifiers:;key:'],
  mouse_click: ['마우스 클릭', '좌표 클릭', 'Mouse click', 'Click at coordinates', '마우스 클릭', 'input', 1, 'x:540,y:380,btn:left'],
  notification: ['알림', '시스템 배너', 'Notification', 'System banner', '알림', 'input', 1, '완료되었습니다'],
  web_navigate: ['웹 URL 열기', '브라우저 주소창 이동', 'Open URL', 'Open a URL in the browser', '웹 URL 열기', 'web', 1, null],
  web_click: ['웹 요소 클릭', 'CSS selector 우선 · 좌표 폴백', 'Click on page', 'CSS selector first · point fallback', '웹 요소 클릭', 'web', 2, 'browser:Google Chrome;selector:;x:0;y:0;btn:left'],
  web_extract: ['웹 정보 추출', 'OG·링크·이미지·본문', 'Extract from page', 'OG · links · images · text', '웹 정보 추출', 'web', 2, 'browser:Google Chrome;kind:og;selector:;output:log'],
  web_loading_wait: ['웹 로딩 대기', 'DOM 완료 대기', 'Wait for page', 'Wait until the page has loaded', '웹 로딩 대기', 'web', 2, 'mode:applescript;browser:Google Chrome;timeout:25'],
  applescript: ['AppleScript', 'osascript 실행', 'AppleScript', 'Run osascript', 'AppleScript', 'script', 1, 'tell application "Safari"\n  activate\nend tell'],
  shell: ['Shell', '터미널 명령', 'Shell', 'Run a shell command', 'Shell', 'script', 1, 'echo hello'],
  script: ['스크립트', 'Python / Bash 코드 실행', 'Script', 'Run Python / Bash', '스크립트', 'script', 1, 'runtime:python3;code:cHJpbnQoImhlbGxvIGZyb20gTGFya3NwdXIiKQo='],
  if: ['IF 조건', 'true / false 분기로 실행 경로 선택', 'IF', 'Branch true / false', 'IF', 'flow', 1, 'expression:$json.sheetReady'],
  google_sheets: ['Google Sheets', 'API로 행·범위 읽기/쓰기', 'Google Sheets', 'Read and write rows and ranges', 'Sheets 작업', 'data', 2, 'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:'],
  clipboard_image_check: ['클립보드 이미지 검사', '이미지가 있을 때만 계속', 'Clipboard image check', 'Go on only with an image', '클립보드에 이미지 있나?', 'data', 2, ''],
  ai: ['AI', '로컬 Gemma로 프롬프트 실행', 'AI', 'Run a prompt on local Gemma', 'AI 요청', 'data', 2, 'model:e2b;prompt:'],
};

const PALETTE: [string, string[]][] = [
  ['app', ['open_finder', 'favorite', 'delay']],
  ['input', ['keystroke', 'shortcut', 'mouse_click', 'notification']],
  ['web', ['web_navigate']],
  ['flow', ['if']],
  ['script', ['applescript', 'shell', 'script']],
];

describe('registry', () => {
  it('holds every block type in registry order, each with its catalogue metadata', () => {
    expect(MODULES.map((m) => m.meta.type)).toEqual(Object.keys(CATALOGUE));
    for (const m of MODULES) {
      const [label, hint, enLabel, enHint, defaultTitle, group, release, defaultValue] = CATALOGUE[m.meta.type];
      expect([m.meta.label, m.meta.hint, m.meta.en, m.meta.defaultTitle, m.meta.group, m.meta.release ?? 1], m.meta.type).toEqual([
        label,
        hint,
        { label: enLabel, hint: enHint },
        defaultTitle,
        group,
        release,
      ]);
      if (defaultValue !== null) expect(m.meta.defaultValue, m.meta.type).toBe(defaultValue);
      expect(getBlock(m.meta.type)).toBe(m);
      expect(typeof m.icon === 'function' || typeof m.icon === 'object', m.meta.type).toBe(true);
    }
  });

  it('palette groups by id, in palette order', () => {
    expect(listBlocksByGroup().map((g) => ({ group: g.group, types: g.blocks.map((b) => b.meta.type) }))).toEqual(
      PALETTE.map(([group, types]) => ({ group, types })),
    );
    expect(listPaletteBlocks().every((m) => (m.meta.release ?? 1) === 1)).toBe(true);
    expect(BLOCK_GROUPS).toEqual(['app', 'input', 'web', 'data', 'flow', 'script']);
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

describe('what the registry ties together', () => {
  it('every block folder is in the registry under its own name, and every registered type has its folder', () => {
    const folders = readdirSync(new URL('.', import.meta.url), { withFileTypes: true }).filter((d) => d.isDirectory()).map((d) => d.name);
    expect(folders.sort()).toEqual(MODULES.map((m) => m.meta.type).sort());
  });

  it("no block's editor imports its module: the choices both use live in the folder's model", () => {
    const dir = new URL('.', import.meta.url);
    const wrong = MODULES.map((m) => `${m.meta.type}/fields.tsx`).filter((f) => {
      let text: string;
      try {
        text = readFileSync(new URL(f, dir), 'utf8');
      } catch {
        return false; // an editor kept inside index
      }
      return /from\s+['"]\.(?:\/index)?['"]/.test(text);
    });
    expect(wrong).toEqual([]);
  });

  it('every block type has its palette label and hint in both locales', () => {
    for (const m of MODULES) {
      for (const locale of ['ko', 'en'] as const) {
        const { label, hint } = blockLabelFor(m.meta, locale);
        expect([label.trim(), hint.trim()].every(Boolean), `${m.meta.type} ${locale}`).toBe(true);
      }
    }
  });

  it('every palette group has its name in both dictionaries, and no other group does', () => {
    for (const table of Object.values(DICTIONARIES)) {
      expect(Object.keys(table).filter((k) => k.startsWith('blocks.group.')).sort()).toEqual(BLOCK_GROUPS.map((g) => `blocks.group.${g}`).sort());
    }
    expect(BLOCK_GROUPS.map((g) => [groupLabelFor(g, 'ko'), groupLabelFor(g, 'en')])).toEqual([
      ['앱', 'App'], ['입력', 'Input'], ['웹', 'Web'], ['데이터', 'Data'], ['흐름', 'Flow'], ['스크립트', 'Script'],
    ]);
  });

  it('docs/BLOCKS.md has one section per block type, in registry order, naming its group and release, and no other', () => {
    const doc = readFileSync(new URL('../../docs/BLOCKS.md', import.meta.url), 'utf8');
    const start = doc.indexOf('\n## Block types\n');
    const part = doc.slice(start, doc.indexOf('\n## ', start + 1));
    const sections = [...part.matchAll(/^### `([^`]+)`\n\n(Group `\w+`, (?:in the palette|deferred))\./gm)].map((m) => [m[1], m[2]]);
    expect(part.match(/^### /gm)).toHaveLength(sections.length);
    expect(sections).toEqual(
      MODULES.map((m) => [m.meta.type, `Group \`${m.meta.group}\`, ${(m.meta.release ?? 1) === 1 ? 'in the palette' : 'deferred'}`]),
    );
  });

  const paths = (type: string, value = '') => outputSchemaOf({ type, value }).map((r) => r.path);
  it.each<[string, string, string[]]>([
    ['web_extract', 'kind:text', ['text']],
    ['web_extract', 'kind:html', ['html']],
    ['web_extract', 'kind:links', ['items', 'items[0].text', 'items[0].href']],
    ['web_extract', 'kind:images', ['items', 'items[0].alt', 'items[0].src']],
    ['web_extract', '', ['title', 'url', 'ogTitle', 'ogDescription', 'ogImage', 'description']],
    ['web_extract', 'kind:all', ['title', 'url', 'og.title', 'og.description', 'textPreview']],
    ['ai', '', ['text', 'value', 'model', 'modelKey']],
    ['google_sheets', '', ['ok', 'op', 'result']],
    ['clipboard_image_check', '', ['ok', 'kind']],
    ['script', '', ['ok', 'count', 'files', 'dst', 'sheetReady', 'fileName']],
    ['if', '', ['pass', 'branch', 'expression']],
    ['delay', '', ['seconds', 'value']],
    ['shell', '', ['value']],
    ['no_such_type', '', ['value']],
  ])('output schema of %s %j', (type, value, out) => {
    expect(paths(type, value)).toEqual(out);
  });

  it('output schema rows carry types and descriptions', () => {
    expect(outputSchemaOf({ type: 'google_sheets' })[2]).toEqual({ path: 'result', type: 'unknown', description: 'API 결과' });
    expect(outputSchemaOf({ type: 'if' })[1]).toEqual({ path: 'branch', type: 'string', description: 'true | false' });
    expect(outputSchemaOf({ type: 'open_app' })).toEqual([{ path: 'value', type: 'string', description: '정규화된 문자열 출력' }]);
  });

  it('the key press block gives the hotkey check its chord; other types press none', () => {
    const block = (type: string, title: string, value: string): WorkflowBlock => ({ id: title, type, title, value, position: { x: 0, y: 0 } });
    expect(keyChordOf(block('shortcut', 'a', 'modifiers:cmd;key:s'))).toEqual({ modifiers: ['cmd'], key: 's', code: '' });
    expect(keyChordOf(block('shell', 'b', 'modifiers:cmd;key:s'))).toBeNull();
    const blocks = [block('shortcut', '저장', 'modifiers:cmd;key:s;code:KeyS'), block('shell', 'S', 'modifiers:cmd;key:s')];
    const wf = { id: 'me', name: 'Me', blocks, edges: [], schedule: null, hotkey: null, updatedAt: 1 };
    const r = checkHotkeyConflicts({ enabled: true, modifiers: ['cmd'], key: 's', code: 'KeyS' }, [wf], 'me', keyChordOf);
    expect(r.conflicts.filter((c) => c.kind === 'same_workflow').map((c) => c.message)).toEqual(['⌘S는 이 워크플로우의 「저장」 블록과 같습니다.']);
  });
});
