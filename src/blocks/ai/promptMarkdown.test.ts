import { describe, expect, it } from 'vitest';
import { parsePromptMarkdown } from './promptMarkdown';

const t = (text: string) => ({ kind: 'text', text });

describe('prompt preview markdown', () => {
  it.each([
    ['nothing', '', []],
    ['only blank lines', '\n  \n', []],
    ['headings keep inline formatting; four hashes are text', '# A **b**\n## B\n### `c`\n#### D', [
      { kind: 'h1', inline: [t('A '), { kind: 'bold', text: 'b' }] },
      { kind: 'h2', inline: [t('B')] },
      { kind: 'h3', inline: [{ kind: 'code', text: 'c' }] },
      { kind: 'p', inline: [t('#### D')] },
    ]],
    ['a hash without a blank is text', '#tag', [{ kind: 'p', inline: [t('#tag')] }]],
    ['bullets of either marker, then a numbered list', '- one\n* two\n1. first\n12. second\nafter', [
      { kind: 'ul', items: [[t('one')], [t('two')]] },
      { kind: 'ol', items: [[t('first')], [t('second')]] },
      { kind: 'p', inline: [t('after')] },
    ]],
    ['a blank line splits a list; bold at the start is not a bullet', '- a\n\n- b\n**c** d', [
      { kind: 'ul', items: [[t('a')]] },
      { kind: 'ul', items: [[t('b')]] },
      { kind: 'p', inline: [{ kind: 'bold', text: 'c' }, t(' d')] },
    ]],
    ['paragraph lines trimmed and joined; --- and > are text', '  one \ntwo\n---\n> q\n\nthree', [
      { kind: 'p', inline: [t('one two --- > q')] },
      { kind: 'p', inline: [t('three')] },
    ]],
    ['a code fence drops its fence lines and keeps its own', 'a\n```json\n# not a heading\n  - kept\n```\nb', [
      { kind: 'p', inline: [t('a')] },
      { kind: 'pre', text: '# not a heading\n  - kept' },
      { kind: 'p', inline: [t('b')] },
    ]],
    ['an unclosed fence with lines is shown', 'x\n```\ncode\nmore', [{ kind: 'p', inline: [t('x')] }, { kind: 'pre', text: 'code\nmore' }]],
    ['an unclosed fence without lines shows nothing', 'x\n```', [{ kind: 'p', inline: [t('x')] }]],
    ['CR LF', 'a\r\nb\r\n\r\n- c\r\n', [{ kind: 'p', inline: [t('a b')] }, { kind: 'ul', items: [[t('c')]] }]],
    ['markup stays text', '<script>alert(1)</script> <img src=x onerror=alert(1)>', [
      { kind: 'p', inline: [t('<script>alert(1)</script> <img src=x onerror=alert(1)>')] },
    ]],
  ])('%s', (_n, src, out) => {
    expect(parsePromptMarkdown(src)).toEqual(out);
  });

  it.each([
    ['https://example.org/a', 'link'],
    ['HTTP://x', 'link'],
    ['mailto:a@b.c', 'link'],
    ['tel:+821012345678', 'inert'],
    ['javascript:void 0', 'inert'],
    [' JavaScript:void 0', 'inert'],
    ['data:text/html,<b>x</b>', 'inert'],
    ['./x.md', 'inert'],
  ])('link to %s is %s', (href, kind) => {
    expect(parsePromptMarkdown(`- see [here](${href})`)).toEqual([{ kind: 'ul', items: [[t('see '), { kind, text: 'here', href: href.trim() }]] }]);
  });
});
