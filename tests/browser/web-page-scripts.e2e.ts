// The page scripts of the browser commands, as the native core generates them (build/bin/page_scripts
// prints the AppleScript it hands to osascript), run in Chromium against a fixture page: the AppleScript
// string literal is read back the way osascript reads it, and what the browser answers is checked against
// the limits and shapes of each kind.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildClickScript } from '../../src/blocks/web_click/script';
import { REPO_ROOT, sharedBrowser, closeSharedBrowser, startStaticServer, type StaticServer } from './lib/harness';

const TOOL = join(REPO_ROOT, 'build/bin/page_scripts');
const QUOTED = 'a[title="x\\"y"]';

/** The page script inside the browser statement of the AppleScript, unescaped as osascript does. */
function pageScriptOf(applescript: string): string {
  const m = /^(?:execute javascript|do JavaScript) "/m.exec(applescript);
  if (!m) throw new Error(`no page script in:\n${applescript}`);
  let i = m.index + m[0].length;
  let out = '';
  for (; i < applescript.length && applescript[i] !== '"'; i++) {
    if (applescript[i] === '\\') {
      const next = applescript[++i];
      if (next !== '"' && next !== '\\') throw new Error(`unexpected escape \\${next}`);
      out += next;
    } else out += applescript[i];
  }
  expect(applescript.slice(i)).toBe('"\nend tell\nend tell');
  return out;
}

const generated = (...args: string[]) => execFileSync(TOOL, args, { encoding: 'utf8' });
const extractScript = (kind: string, selector = '', browser = 'Google Chrome') => pageScriptOf(generated('extract', browser, kind, selector));

function fixture(): string {
  const links = Array.from({ length: 90 }, (_, i) => `<a href="rel/${i}">  link ${i} ${i === 5 ? 'L'.repeat(200) : ''}  </a>`).join('\n');
  const images = Array.from({ length: 70 }, (_, i) => `<img src="img/${i}.png" alt="${i % 2 ? `alt ${i}` : ''}">`).join('\n');
  return `<!doctype html><html><head><meta charset="utf-8"><title>Fixture "page" 한글</title>
<meta property="og:title" content="OG title">
<meta name="og:title" content="not this one">
<meta property="og:description" content="">
<meta name="og:description" content="from name">
<meta name="og:image" content="https://img.example/a.png">
<meta property="og:url" content="https://canonical.example/x">
<meta name="description" content="plain description">
</head><body>
<h1 id="t">Heading</h1>
<p><a id="q" title='x"y' href="quoted">Quoted link</a> <button id="b">press</button></p>
<article id="long">${'가나다라마 '.repeat(2000)}</article>
${links}
${images}
</body></html>`;
}

let dir: string;
let server: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'larkspur-fixture-'));
  writeFileSync(join(dir, 'index.html'), fixture());
  server = await startStaticServer({ root: dir });
  browser = await sharedBrowser();
  page = await browser.newPage();
  await page.goto(server.url);
});
afterAll(async () => {
  await page?.close();
  await closeSharedBrowser();
  await server?.close();
  rmSync(dir, { recursive: true, force: true });
});

/** Runs the script as the browser's "execute javascript" does: its value is the statement's result. */
async function answer(script: string): Promise<string> {
  const value = await page.evaluate(script);
  expect(typeof value).toBe('string');
  return value as string;
}
/** The answer parsed, after checking it is JSON.stringify(…, null, 2). */
async function parsed(script: string): Promise<any> {
  const text = await answer(script);
  const data = JSON.parse(text);
  expect(text).toBe(JSON.stringify(data, null, 2));
  return data;
}

describe('web_extract page scripts', () => {
  it('og: meta tags by property, else by name, else null, in their order', async () => {
    const data = await parsed(extractScript('og', '#ignored'));
    expect(Object.keys(data)).toEqual(['title', 'url', 'ogTitle', 'ogDescription', 'ogImage', 'ogUrl', 'ogType', 'description']);
    expect(data).toEqual({
      title: 'Fixture "page" 한글',
      url: server.url,
      ogTitle: 'OG title',
      ogDescription: 'from name',
      ogImage: 'https://img.example/a.png',
      ogUrl: 'https://canonical.example/x',
      ogType: null,
      description: 'plain description',
    });
    // Safari's wrapper carries the same script.
    expect(extractScript('og', '', 'Safari')).toBe(extractScript('og'));
  });

  it.each([
    ['', (t: string) => expect(t.length).toBe(8000)],
    ['#t', (t: string) => expect(t).toBe('Heading')],
    [QUOTED, (t: string) => expect(t).toBe('Quoted link')],
    ['#long', (t: string) => expect([t.length, t.startsWith('가나다라마 가')]).toEqual([8000, true])],
  ])('text with selector %j', async (selector, check) => {
    const data = await parsed(extractScript('text', selector));
    expect(Object.keys(data)).toEqual(['text']);
    check(data.text);
  });

  it('text with a selector that matches nothing', async () => {
    expect(await answer(extractScript('text', '#nope'))).toBe('{\n  "text": ""\n}');
  });

  it('html: the document or the element, at most 12000 code units', async () => {
    const whole = await parsed(extractScript('html'));
    expect([whole.html.length, whole.html.startsWith('<html>')]).toEqual([12000, true]);
    expect(await parsed(extractScript('html', QUOTED))).toEqual({ html: `<a id="q" title="x&quot;y" href="quoted">Quoted link</a>` });
    expect(await parsed(extractScript('html', '#nope'))).toEqual({ html: '' });
  });

  it('links: the first 80, text trimmed to 120, addresses resolved', async () => {
    const all = await parsed(extractScript('links'));
    expect(all).toHaveLength(80);
    expect(all[0]).toEqual({ text: 'Quoted link', href: `${server.url}quoted` });
    expect(all[1]).toEqual({ text: 'link 0', href: `${server.url}rel/0` });
    expect(all[6].text).toBe(`link 5 ${'L'.repeat(113)}`);
    expect(all.every((l: { text: string; href: string }) => Object.keys(l).join() === 'text,href' && l.text.length <= 120)).toBe(true);
    expect(await parsed(extractScript('links', QUOTED))).toEqual([{ text: 'Quoted link', href: `${server.url}quoted` }]);
    expect(await parsed(extractScript('links', 'h1'))).toEqual([{ text: 'Heading', href: '' }]);
  });

  it('images: the first 60, alt or empty and the current source', async () => {
    const all = await parsed(extractScript('images'));
    expect(all).toHaveLength(60);
    expect(all.slice(0, 2)).toEqual([
      { alt: '', src: `${server.url}img/0.png` },
      { alt: 'alt 1', src: `${server.url}img/1.png` },
    ]);
    expect(await parsed(extractScript('images', 'img[alt="alt 3"]'))).toEqual([{ alt: 'alt 3', src: `${server.url}img/3.png` }]);
  });

  it.each(['all', 'OG', 'anything'])('%s: the summary, the selector ignored', async (kind) => {
    const data = await parsed(extractScript(kind, '#t'));
    expect(Object.keys(data)).toEqual(['title', 'url', 'og', 'links', 'images', 'textPreview']);
    expect(data.og).toEqual({ title: 'OG title', description: 'from name', image: 'https://img.example/a.png' });
    expect([data.links.length, data.links[0], data.links[29]]).toEqual([30, `${server.url}quoted`, `${server.url}rel/28`]);
    expect([data.images.length, data.images[19]]).toEqual([20, `${server.url}img/19.png`]);
    expect([data.textPreview.length, data.textPreview.startsWith('Heading')]).toEqual([2000, true]);
  });
});

describe('readyState and the click script', () => {
  it('the DOM-ready query answers complete on a loaded page', async () => {
    for (const name of ['Google Chrome', 'Safari']) {
      expect(await page.evaluate(pageScriptOf(generated('dom-ready', name)))).toBe('complete');
    }
  });

  it("web_click's script scrolls to, focuses and clicks the element, or answers NOT_FOUND", async () => {
    await page.evaluate(() => {
      (window as any).clicks = [];
      for (const el of document.querySelectorAll('a, button')) {
        el.addEventListener('click', (e) => {
          e.preventDefault();
          (window as any).clicks.push([el.id || el.textContent, document.activeElement === el]);
        });
      }
      window.scrollTo(0, 0);
    });
    const click = (selector: string, browser = 'Google Chrome') => answer(pageScriptOf(generated('click', browser, buildClickScript(selector))));
    expect(await click('#b')).toBe('OK');
    expect(await click(QUOTED, 'Safari')).toBe('OK');
    expect(await click('a[href="rel/85"]')).toBe('OK');
    expect(await page.evaluate(() => (window as any).clicks)).toEqual([
      ['b', true],
      ['q', true],
      ['  link 85   ', true],
    ]);
    // scrolled into view: the last link lies far below the first screen
    expect(await page.evaluate(() => window.scrollY)).toBeGreaterThan(0);
    expect(await click('#nope')).toBe('NOT_FOUND');
  });
});
