// Every block type's value codec: how stored values read, what is written, and that both agree.
import { describe, expect, it } from 'vitest';
import * as ai from './ai/model';
import * as favorite from './favorite/model';
import * as sheets from './google_sheets/model';
import * as ifBlock from './if/model';
import * as mouse from './mouse_click/model';
import * as script from './script/model';
import * as shortcut from './shortcut/model';
import * as system from './system_control/model';
import * as click from './web_click/model';
import * as extract from './web_extract/model';
import * as wait from './web_loading_wait/model';
import { DEFAULT_WEB_URL, parseWebNavigateParams, serializeWebNavigateParams } from './web_navigate/model';

type Codec = { parse: (v: string) => unknown; serialize: (p: never) => string };
const C: Record<string, Codec> = {
  mouse_click: { parse: mouse.parseMouseClickParams, serialize: mouse.serializeMouseClickParams },
  shortcut: { parse: shortcut.parseShortcutParams, serialize: shortcut.serializeShortcutParams },
  system_control: { parse: system.parseSystemControlParams, serialize: system.serializeSystemControlParams },
  web_loading_wait: { parse: wait.parseWebLoadingWaitParams, serialize: wait.serializeWebLoadingWaitParams },
  web_navigate: { parse: parseWebNavigateParams, serialize: serializeWebNavigateParams },
  web_extract: { parse: extract.parseWebExtractParams, serialize: extract.serializeWebExtractParams },
  web_click: { parse: click.parseWebClickParams, serialize: click.serializeWebClickParams },
  google_sheets: { parse: sheets.parseGoogleSheetsParams, serialize: sheets.serializeGoogleSheetsParams },
  ai: { parse: ai.parseAiParams, serialize: ai.serializeAiParams },
  favorite: { parse: favorite.parseFavoriteParams, serialize: favorite.serializeFavoriteParams },
  if: { parse: ifBlock.parseIfParams, serialize: ifBlock.serializeIfParams },
  script: { parse: script.parseScriptParams, serialize: script.serializeScriptParams },
};

const b64 = (s: string) => Buffer.from(s, 'utf8').toString('base64');
const cols = [{ header: '이름', value: '{{ $json.name }}', mode: 'expr' as const }];

describe('codecs: reading', () => {
  it.each<[string, string, unknown]>([
    ['mouse_click', 'x:0,y:0,btn:right', { x: 0, y: 0, btn: 'right' }],
    ['mouse_click', 'x:abc', { x: 540, y: 380, btn: 'left' }],
    ['mouse_click', 'x:12.7px,y:-3,btn:', { x: 12, y: -3, btn: 'left' }],
    ['mouse_click', 'x:1,x:2,junk,zz:9', { x: 2, y: 380, btn: 'left' }],
    ['mouse_click', 'x:5:6,y:7', { x: 5, y: 7, btn: 'left' }],
    ['mouse_click', '', { x: 540, y: 380, btn: 'left' }],
    ['shortcut', 'modifiers:cmd,,shift;key:k', { modifiers: ['cmd', 'shift'], key: 'k', code: '' }],
    ['shortcut', '  ', { modifiers: [], key: '', code: '' }],
    ['shortcut', 'modifiers:ctrl;key::;code:Semicolon', { modifiers: ['ctrl'], key: ':', code: 'Semicolon' }],
    ['system_control', '', { appName: 'Google Chrome', action: 'launch' }],
    ['system_control', 'app:My:App;action:terminate', { appName: 'My', action: 'terminate' }],
    ['web_loading_wait', '', { mode: 'applescript', browser: 'Google Chrome', timeout: 20 }],
    ['web_loading_wait', 'mode:sleep;browser:Safari;timeout:0', { mode: 'sleep', browser: 'Safari', timeout: 20 }],
    ['web_loading_wait', 'timeout:abc', { mode: 'applescript', browser: 'Google Chrome', timeout: 20 }],
    ['web_loading_wait', 'timeout:7s', { mode: 'applescript', browser: 'Google Chrome', timeout: 7 }],
    [
      'web_navigate',
      'browser:Safari;url:https://h.example:8443/p?q=a:b;newTab:yes',
      { browser: 'Safari', url: 'https://h.example:8443/p?q=a:b', newTab: true },
    ],
    ['web_navigate', 'url:;newTab:TRUE', { browser: 'Google Chrome', url: DEFAULT_WEB_URL, newTab: false }],
    ['web_navigate', 'newTab:true', { browser: 'Google Chrome', url: DEFAULT_WEB_URL, newTab: true }],
    ['web_extract', '', { browser: 'Google Chrome', kind: 'og', selector: '', output: 'log' }],
    ['web_extract', 'kind:links;selector:a[href^="x"]', { browser: 'Google Chrome', kind: 'links', selector: 'a[href^="x"]', output: 'log' }],
    ['web_click', 'selector:#go;x:1.5;y:z', { browser: 'Google Chrome', selector: '#go', x: 1, y: 0, btn: 'left' }],
    [
      'google_sheets',
      'op:append_row;spreadsheetId:;sheet:Sheet1;range:A:Z;values:;matchColumn:;columns:',
      { op: 'append_row', spreadsheetId: '', sheet: 'Sheet1', range: 'A:Z', values: '', matchColumn: '', columns: [] },
    ],
    [
      'google_sheets',
      `op:update_row;spreadsheetId:abc;sheet:;matchColumn:id;columns:${b64(JSON.stringify(cols))}`,
      { op: 'update_row', spreadsheetId: 'abc', sheet: 'Sheet1', range: '', values: '', matchColumn: 'id', columns: cols },
    ],
    ['ai', 'model:e3b;prompt:', { model: 'e2b', prompt: '' }],
    ['ai', `model:e4b;prompt:${b64('요약해 줘')}`, { model: 'e4b', prompt: '요약해 줘' }],
    ['ai', 'model:e4b;prompt:not base64!', { model: 'e4b', prompt: 'not base64!' }],
    ['ai', '', { model: 'e2b', prompt: '' }],
    ['favorite', 'id:fav_1', { favoriteId: 'fav_1' }],
    ['favorite', 'favoriteId:a;id:b', { favoriteId: 'a' }],
    ['favorite', '', { favoriteId: '' }],
    ['if', '', { expression: '$json.sheetReady' }],
    ['if', 'expression:', { expression: '' }],
    ['if', 'expr:$json.a ? 1 : 2', { expression: '$json.a ? 1 : 2' }],
    ['script', '', { runtime: 'python3', code: 'print("hello")\n' }],
    ['script', `runtime:bash;code:${b64('echo 안녕\n')}`, { runtime: 'bash', code: 'echo 안녕\n' }],
    ['script', 'runtime:ruby;code:print(1)', { runtime: 'python3', code: 'print(1)' }],
  ])('%s %j', (type, value, params) => {
    expect(C[type].parse(value)).toEqual(params);
  });

  // A ";" (or the "," of a point) inside a value is part of it: only a piece that begins with one of the
  // type's own keys starts a new one.
  it.each<[string, string, unknown]>([
    ['if', "expression:$json.s.split(';').length === 2", { expression: "$json.s.split(';').length === 2" }],
    ['if', 'expr:a; b', { expression: 'a; b' }],
    ['web_navigate', 'browser:Safari;url:https://x.com/a;b=1;newTab:1', { browser: 'Safari', url: 'https://x.com/a;b=1', newTab: true }],
    ['web_navigate', 'url:https://x.com/a;jsessionid=9:1', { browser: 'Google Chrome', url: 'https://x.com/a;jsessionid=9:1', newTab: false }],
    ['shortcut', 'modifiers:cmd;key:;;code:Semicolon', { modifiers: ['cmd'], key: ';', code: 'Semicolon' }],
    ['web_extract', 'kind:text;selector:a[title="x;y"];output:log', { browser: 'Google Chrome', kind: 'text', selector: 'a[title="x;y"]', output: 'log' }],
    ['system_control', 'app:A;B;action:terminate', { appName: 'A;B', action: 'terminate' }],
    ['favorite', 'favoriteId:a;b', { favoriteId: 'a;b' }],
    [
      'google_sheets',
      'op:read_range;spreadsheetId:s;sheet:;range:A1;values:[["a;b"]];matchColumn:;columns:',
      { op: 'read_range', spreadsheetId: 's', sheet: 'Sheet1', range: 'A1', values: '[["a;b"]]', matchColumn: '', columns: [] },
    ],
    // stored before: the older keys and a chord without its code still read as they did
    ['shortcut', 'modifiers:cmd;key:k', { modifiers: ['cmd'], key: 'k', code: '' }],
  ])('a separator inside a value: %s %j', (type, value, params) => {
    expect(C[type].parse(value)).toEqual(params);
    expect(C[type].parse(C[type].serialize(params as never))).toEqual(params);
  });
});

describe('codecs: writing', () => {
  it.each<[string, unknown, string]>([
    ['mouse_click', { x: 0, y: 12, btn: 'right' }, 'x:0,y:12,btn:right'],
    ['shortcut', { modifiers: ['cmd', 'shift'], key: 'k', code: '' }, 'modifiers:cmd,shift;key:k;code:'],
    ['system_control', { appName: 'Finder', action: 'activate' }, 'app:Finder;action:activate'],
    ['web_loading_wait', { mode: 'applescript', browser: 'Google Chrome', timeout: 25 }, 'mode:applescript;browser:Google Chrome;timeout:25'],
    ['web_navigate', { browser: 'Safari', url: 'https://a', newTab: false }, 'browser:Safari;url:https://a;newTab:0'],
    ['web_extract', { browser: 'Google Chrome', kind: 'og', selector: '', output: 'log' }, 'browser:Google Chrome;kind:og;selector:;output:log'],
    ['web_click', { browser: 'Google Chrome', selector: '', x: 0, y: 0, btn: 'left' }, 'browser:Google Chrome;selector:;x:0;y:0;btn:left'],
    ['ai', { model: 'e2b', prompt: '' }, 'model:e2b;prompt:'],
    ['favorite', { favoriteId: '' }, 'favoriteId:'],
    ['if', { expression: '$json.sheetReady' }, 'expression:$json.sheetReady'],
    ['script', { runtime: 'python3', code: 'print("hello from Larkspur")\n' }, 'runtime:python3;code:cHJpbnQoImhlbGxvIGZyb20gTGFya3NwdXIiKQo='],
  ])('%s', (type, params, value) => {
    expect(C[type].serialize(params as never)).toBe(value);
    expect(C[type].parse(value)).toEqual(params);
  });

  it('every codec round-trips what it reads from an empty value', () => {
    for (const [type, c] of Object.entries(C)) {
      const params = c.parse('');
      expect(c.parse(c.serialize(params as never)), type).toEqual(params);
    }
  });
});

describe('choices and parts of values', () => {
  it('sheet columns', () => {
    expect(sheets.encodeSheetColumns([])).toBe('');
    expect(sheets.decodeSheetColumns(sheets.encodeSheetColumns(cols))).toEqual(cols);
    expect(sheets.decodeSheetColumns(b64('[{"header":1},null,{"mode":"EXPR","value":"v"}]'))).toEqual([
      { header: '1', value: '', mode: 'text' },
      { header: '', value: '', mode: 'text' },
      { header: '', value: 'v', mode: 'text' },
    ]);
    expect(sheets.decodeSheetColumns(b64('{"a":1}'))).toEqual([]);
    expect(sheets.decodeSheetColumns('%%%')).toEqual([]);
    expect(sheets.decodeSheetColumns(' ')).toEqual([]);
  });

  it('AI models in order', () => {
    expect(ai.AI_MODELS.map((m) => [m.key, m.label, m.modelId])).toEqual([
      ['e2b', 'Gemma4:e2b (Local)', 'google/gemma-4-e2b'],
      ['e4b', 'Gemma4:e4b (Local)', 'google/gemma-4-e4b'],
    ]);
  });
});
