import { describe, expect, it } from 'vitest';
import * as P from './blockParams';

const b64 = (s: string) => Buffer.from(s, 'utf8').toString('base64');

describe('pieces', () => {
  const keys = ['x', 'y', 'url', 'k', 'app'];
  it.each<[string, string, 'first' | 'every', [string, string][]]>([
    ['x:1,y:2', ',', 'every', [['x', '1'], ['y', '2']]],
    ['url:https://a:8443;k:v', ';', 'first', [['url', 'https://a:8443'], ['k', 'v']]],
    ['app:My:App', ';', 'every', [['app', 'My']]],
    ['x:1,x:2,junk', ',', 'every', [['x', '2,junk']]],
    ['', ';', 'first', []],
    // a piece without one of the keys belongs to the value before it, the separator kept
    ['url:https://x.com/a;b=1;k:v', ';', 'first', [['url', 'https://x.com/a;b=1'], ['k', 'v']]],
    ['url:a;;zz:1;', ';', 'first', [['url', 'a;;zz:1;']]],
    ['app:A;B:C;x:1', ';', 'every', [['app', 'A;B'], ['x', '1']]],
    ['junk;zz:1;k:v', ';', 'first', [['k', 'v']]],
  ])('%j split at %j, %s', (value, sep, cut, pieces) => {
    expect([...P.readPieces(value, sep, cut, keys)]).toEqual(pieces);
  });
});

describe('Base64 helpers', () => {
  it.each<[string, string]>([
    ['', ''],
    ['hello', 'aGVsbG8='],
    ['안녕 👋', b64('안녕 👋')],
  ])('encode %j', (text, out) => {
    expect(P.encodeBase64Utf8(text)).toBe(out);
    expect(P.decodeBase64Utf8(out)).toBe(text);
  });

  it.each<[string, string]>([
    ['   ', ''],
    ['plain text!', 'plain text!'],
    ['/w==', '/w=='], // valid Base64 of a lone 0xFF byte: not UTF-8
    ['hello', 'hello'],
  ])('decode %j', (text, out) => {
    expect(P.decodeBase64Utf8(text)).toBe(out);
  });
});
