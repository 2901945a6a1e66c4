import { describe, expect, it } from 'vitest';
import { parseHelpMarkdown, parseInline } from './helpMarkdown';

const t = (text: string) => ({ kind: 'text', text });

describe('help markdown', () => {
  it.each([
    ['bold, plain and code in order', '**bold** plain `code`', [{ kind: 'p', inline: [{ kind: 'bold', text: 'bold' }, t(' plain '), { kind: 'code', text: 'code' }] }]],
    ['headings without inline formatting; four hashes are text', '# A **b**\n## B\n### C\n#### D', [
      { kind: 'h1', text: 'A **b**' }, { kind: 'h2', text: 'B' }, { kind: 'h3', text: 'C' }, { kind: 'p', inline: [t('#### D')] },
    ]],
    ['mixed list markers make one list', '- one\n* **two**\nafter', [
      { kind: 'list', items: [[t('one')], [{ kind: 'bold', text: 'two' }]] }, { kind: 'p', inline: [t('after')] },
    ]],
    ['one quote per line, formatted', '> a `b`\n> c', [
      { kind: 'quote', inline: [t('a '), { kind: 'code', text: 'b' }] }, { kind: 'quote', inline: [t('c')] },
    ]],
    ['table lines shown raw', '| a | **b** |\n|---|---|\nx', [
      { kind: 'pre', text: '| a | **b** |\n|---|---|' }, { kind: 'p', inline: [t('x')] },
    ]],
    ['paragraph lines trimmed and joined; blank and --- flush, no rule', '  one \ntwo\n---\nthree\n\nfour', [
      { kind: 'p', inline: [t('one two')] }, { kind: 'p', inline: [t('three')] }, { kind: 'p', inline: [t('four')] },
    ]],
    ['code fence keeps its lines as they are', 'a\n```sh\n# not a heading\n  - kept\n```\nb', [
      { kind: 'p', inline: [t('a')] }, { kind: 'pre', text: '# not a heading\n  - kept' }, { kind: 'p', inline: [t('b')] },
    ]],
    ['an unclosed fence is still shown', '```\nx\ny', [{ kind: 'pre', text: 'x\ny' }]],
    ['CR LF', 'a\r\nb\r\n\r\nc', [{ kind: 'p', inline: [t('a b')] }, { kind: 'p', inline: [t('c')] }]],
  ])('%s', (_n, src, out) => {
    expect(parseHelpMarkdown(src)).toEqual(out);
  });

  it.each([
    ['https://example.org/a', 'link'],
    ['http://x', 'link'],
    ['mailto:a@b.c', 'link'],
    ['tel:+821012345678', 'link'],
    ['javascript:void 0', 'inert'],
    ['./ARCHITECTURE.md', 'inert'],
    ['file:///etc/passwd', 'inert'],
  ])('link %s is %s', (href, kind) => {
    expect(parseInline(`see [here](${href}) now`)).toEqual([t('see '), { kind, text: 'here', href }, t(' now')]);
  });
});
