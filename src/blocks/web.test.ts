// The web blocks over a fake bridge: what each sends to the native core, how answers become step data,
// and the timing of the page-load wait.
import { FileSearch, Globe, Link2, MousePointerClick } from 'lucide-react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildStepContext } from '../lib/expr';
import type { WorkflowBlock } from '../lib/workflowGraph';
import { SHELL_ONLY_TEXT } from '../lib/invoke';
import { executeBlock, getBlock } from './registry';
import type { BlockModule } from './types';
import { buildClickScript } from './web_click/script';
import { DEFAULT_WEB_URL } from './web_navigate/model';

const g = globalThis as Record<string, unknown>;
let invoke: ReturnType<typeof vi.fn>;
beforeEach(() => {
  invoke = vi.fn().mockResolvedValue(null);
  g.window = { __LARKSPUR__: { core: { invoke } } };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const mod = (type: string) => getBlock(type) as BlockModule;
const block = (type: string, value: string): WorkflowBlock => ({ id: 'b_2', type, title: 'T', value, position: { x: 0, y: 0 } });
const prev = (output: string) => ({ stepContext: buildStepContext([{ id: 'b_1', title: 'Prev', output }]) });
const run = (type: string, value: string, output = '{"url":"https://a.example/b:c?x=1","sel":"a[title=\\"x\\"]","empty":""}') =>
  executeBlock(block(type, value), prev(output));
/** Answers by command name; a function gets the arguments. */
const answers = (table: Record<string, unknown>) =>
  invoke.mockImplementation(async (cmd: string, args: unknown) => {
    const a = table[cmd];
    return typeof a === 'function' ? a(args) : a;
  });

describe('catalogue', () => {
  it.each([
    ['web_navigate', Link2, `browser:Google Chrome;url:${DEFAULT_WEB_URL};newTab:0`],
    ['web_click', MousePointerClick, 'browser:Google Chrome;selector:;x:0;y:0;btn:left'],
    ['web_extract', FileSearch, 'browser:Google Chrome;kind:og;selector:;output:log'],
    ['web_loading_wait', Globe, 'mode:applescript;browser:Google Chrome;timeout:25'],
  ])('%s: icon and default value', (type, icon, value) => {
    expect(mod(type).icon).toBe(icon);
    expect(mod(type).meta.defaultValue).toBe(value);
    expect(DEFAULT_WEB_URL.startsWith('https://')).toBe(true);
  });

  it('every web block refuses outside the shell before calling anything', async () => {
    g.window = {};
    for (const [type, value] of [
      ['web_navigate', 'url:https://a'],
      ['web_click', 'selector:#a'],
      ['web_extract', ''],
      ['web_loading_wait', 'mode:websocket'],
    ]) {
      await expect(run(type, value), type).resolves.toEqual({ ok: false, error: SHELL_ONLY_TEXT });
    }
  });
});

describe('web_navigate', () => {
  it.each([
    ['url:{{ $json.url }};newTab:1', { browser: 'Google Chrome', url: 'https://a.example/b:c?x=1', newTab: true }],
    ['browser:Safari;url:https://h:8080/p?a=b:c;newTab:yes', { browser: 'Safari', url: 'https://h:8080/p?a=b:c', newTab: true }],
    ['newTab:0', { browser: 'Google Chrome', url: DEFAULT_WEB_URL, newTab: false }],
    // a ";" is part of the address, also inside a template
    ['browser:Safari;url:https://x.com/a;b=1;newTab:1', { browser: 'Safari', url: 'https://x.com/a;b=1', newTab: true }],
    ["url:{{ 'a;b' }}", { browser: 'Google Chrome', url: 'a;b', newTab: false }],
  ])('%s sends its arguments', async (value, args) => {
    answers({ web_navigate: '' });
    await expect(run('web_navigate', value)).resolves.toEqual({ ok: true });
    expect(invoke).toHaveBeenLastCalledWith('web_navigate', args);
  });

  it('a blank address after templates is refused, a native error passed on', async () => {
    for (const value of ['url:{{ $json.empty }}', 'url:   ']) {
      await expect(run('web_navigate', value)).resolves.toEqual({ ok: false, error: 'URL이 비어 있습니다.' });
    }
    expect(invoke).not.toHaveBeenCalled();
    invoke.mockRejectedValueOnce('javascript: URL은 열 수 없습니다.');
    await expect(run('web_navigate', 'url:javascript:alert(1)')).resolves.toEqual({ ok: false, error: 'javascript: URL은 열 수 없습니다.' });
  });
});

describe('web_click', () => {
  it('builds one intact string literal from quotes and backslashes', () => {
    expect(buildClickScript('a[title="x\\"y"]')).toBe(
      '(function(){var el=document.querySelector("a[title=\\"x\\\\\\"y\\"]");if(!el)return "NOT_FOUND";' +
        'el.scrollIntoView({block:"center",inline:"center"});if(typeof el.focus==="function")el.focus();' +
        'if(typeof el.click==="function")el.click();else el.dispatchEvent(new MouseEvent("click",{bubbles:true,cancelable:true,view:window}));' +
        'return "OK";})()',
    );
    // Line breaks too: a raw one would end the literal and break the whole page script.
    for (const sel of ['#go', 'a[title="x\\"y"]', 'p\\:first', '"', 'a\nb', '[title="x\r\ny"]', 'p\u2028q\u2029']) {
      const literal = /querySelector\((".*?(?<!\\)(?:\\\\)*")\)/.exec(buildClickScript(sel))![1];
      expect(literal).not.toMatch(/[\n\r\u2028\u2029]/);
      expect(JSON.parse(literal)).toBe(sel);
    }
  });

  const click = (x: number, y: number) => ['move_and_click_mouse', { x, y, button: 'right' }];
  it.each<[string, string, unknown, unknown[][], unknown]>([
    ['found', 'selector: #go ;x:5;y:6;btn:right', 'OK\n', [], { ok: true, output: '{"value":"OK\\n"}' }],
    ['missing, point set', 'selector:#go;x:0;y:200;btn:right', 'NOT_FOUND\n', [click(0, 200)], { ok: true, output: '{"value":"clicked"}' }],
    ['missing, no point', 'selector: #go ;x:0;y:0;btn:right', 'NOT_FOUND', [], { ok: false, error: 'selector를 찾지 못함: #go' }],
    ['refused', 'selector:#go;x:3;y:4;btn:right', { $error: 'execution error: no window (-1728)' }, [], { ok: false, error: 'execution error: no window (-1728)' }],
    ['no selector, no point', 'selector:  ;x:0;y:0;btn:right', null, [], { ok: false, error: 'selector 또는 좌표가 필요합니다.' }],
    ['no selector, a point', 'selector:;x:0;y:200;btn:right', null, [click(0, 200)], { ok: true, output: '{"value":"clicked"}' }],
    ['selector from a template', 'selector:{{ $json.sel }};btn:right', 'OK', [], { ok: true, output: '{"value":"OK"}' }],
  ])('%s', async (_what, value, pageAnswer, after, result) => {
    answers({
      web_click_selector: () => {
        if (pageAnswer && typeof pageAnswer === 'object') throw (pageAnswer as { $error: string }).$error;
        return pageAnswer;
      },
      move_and_click_mouse: 'clicked',
    });
    await expect(run('web_click', value)).resolves.toEqual(result);
    const calls = invoke.mock.calls;
    const selector = value.includes('{{') ? 'a[title="x"]' : '#go';
    const page = pageAnswer === null ? [] : [['web_click_selector', { browser: 'Google Chrome', script: buildClickScript(selector) }]];
    expect(calls).toEqual([...page, ...after]);
  });
});

describe('web_extract', () => {
  it.each<[string, unknown, unknown]>([
    ['a list is kept under items', '[\n  {\n    "text": "a",\n    "href": "https://a/"\n  }\n]', { ok: true, output: '{"items":[{"text":"a","href":"https://a/"}]}' }],
    ['an object becomes compact', '{\n  "text": "본문"\n}', { ok: true, output: '{"text":"본문"}' }],
    ['text stays text', 'missing value', { ok: true, output: '{"value":"missing value"}' }],
    ['nothing', '', { ok: true }],
    ['a failure', { $error: 'execution error: SyntaxError (-2700)' }, { ok: false, error: 'execution error: SyntaxError (-2700)' }],
  ])('%s', async (_what, answer, result) => {
    answers({
      web_extract: () => {
        if (answer && typeof answer === 'object') throw (answer as { $error: string }).$error;
        return answer;
      },
    });
    await expect(run('web_extract', 'browser:Safari;kind:links;selector:{{ $json.sel }};output:clipboard')).resolves.toEqual(result);
    expect(invoke).toHaveBeenCalledWith('web_extract', { browser: 'Safari', kind: 'links', selector: 'a[title="x"]', output: 'clipboard' });
  });
});

describe('web_loading_wait', () => {
  /** Runs the block under fake timers, recording when each command was called. */
  async function timed(value: string, table: Record<string, (n: number) => unknown>) {
    vi.useFakeTimers();
    const start = Date.now();
    const seen: [string, number][] = [];
    invoke.mockImplementation(async (cmd: string) => {
      seen.push([cmd, Date.now() - start]);
      return table[cmd](seen.filter(([c]) => c === cmd).length);
    });
    const pending = executeBlock(block('web_loading_wait', value), {});
    await vi.runAllTimersAsync();
    return { result: await pending, seen, took: Date.now() - start };
  }

  it('DOM mode checks every 800 ms until complete, ignoring refusals', async () => {
    const r = await timed('mode:applescript;browser:Safari;timeout:25', {
      check_browser_dom_ready: (n) => {
        if (n === 2) throw 'AppleScript failed: no window';
        return n === 4;
      },
    });
    expect(r.result).toEqual({ ok: true, output: 'DOM complete' });
    expect(r.seen).toEqual([0, 800, 1600, 2400].map((t) => ['check_browser_dom_ready', t]));
    expect(invoke).toHaveBeenCalledWith('check_browser_dom_ready', { browserName: 'Safari' });
  });

  it('DOM mode with a browser that keeps refusing ends with the timeout text', async () => {
    const r = await timed('mode:applescript;timeout:3', {
      check_browser_dom_ready: () => {
        throw 'Unsupported browser for DOM ready check: Arc.';
      },
    });
    expect(r.result).toEqual({ ok: false, error: 'DOM complete 대기 타임아웃 (3초). 브라우저/탭을 확인하세요.' });
    expect(r.seen.map(([, t]) => t)).toEqual([0, 800, 1600, 2400]);
    expect(r.took).toBe(3200);
  });

  it('extension mode resets, then checks every 400 ms; a slow check delays the next', async () => {
    const r = await timed('mode:websocket;timeout:25', {
      reset_web_load_status: () => null,
      check_web_load_status: async (n) => {
        if (n === 1) await new Promise((ok) => setTimeout(ok, 1000));
        return n === 3;
      },
    });
    expect(r.result).toEqual({ ok: true, output: 'extension signal' });
    expect(r.seen).toEqual([
      ['reset_web_load_status', 0],
      ['check_web_load_status', 0],
      ['check_web_load_status', 1400],
      ['check_web_load_status', 1800],
    ]);
  });

  it('extension mode ends at a rejection with its text, and at the deadline with the timeout text', async () => {
    const rejected = await timed('mode:websocket;timeout:25', {
      reset_web_load_status: () => null,
      check_web_load_status: (n) => {
        if (n === 2) throw 'bridge gone';
        return false;
      },
    });
    expect(rejected.result).toEqual({ ok: false, error: 'bridge gone' });
    expect(rejected.took).toBe(400);

    const late = await timed('mode:websocket;timeout:2', { reset_web_load_status: () => null, check_web_load_status: () => false });
    expect(late.result).toEqual({ ok: false, error: '확장 프로그램 신호 타임아웃 (2초). 3012 브리지를 확인하세요.' });
    expect(late.seen.length).toBe(6);
  });

  it.each([
    ['mode:sleep;timeout:3', 3000, 'slept 3s'],
    ['mode:wait;timeout:2', 2000, 'slept 2s'],
    ['mode:sleep;timeout:0', 20000, 'slept 20s'],
  ])('%s sleeps without asking', async (value, ms, output) => {
    const r = await timed(value, {});
    expect(r.result).toEqual({ ok: true, output });
    expect(r.took).toBe(ms);
    expect(r.seen).toEqual([]);
  });
});
