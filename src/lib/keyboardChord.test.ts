import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { chordsEqual, eventToChord, formatChord, normalizeModifiers, recordedKeyCodes, trackSuperKeys, type ChordEvent } from './keyboardChord';

const press = (key: string, code: string, mods: Partial<Record<'meta' | 'ctrl' | 'alt' | 'shift', boolean>> = {}): ChordEvent => ({
  key,
  code,
  metaKey: !!mods.meta,
  ctrlKey: !!mods.ctrl,
  altKey: !!mods.alt,
  shiftKey: !!mods.shift,
});

describe('chords', () => {
  it('normalises modifier names into the canonical order', () => {
    expect(normalizeModifiers(['Meta', 'option', 'Control', 'shift', 'cmd', 'fn'])).toEqual(['ctrl', 'alt', 'shift', 'cmd']);
    expect(normalizeModifiers(['command', 'COMMAND', ' cmd'])).toEqual(['cmd']);
    expect(normalizeModifiers(undefined)).toEqual([]);
  });

  it.each([
    ['same code, other key (another layout)', { modifiers: ['cmd'], key: 'z', code: 'KeyY' }, { modifiers: ['meta'], key: 'y', code: 'keyy' }, true],
    ['other code, same key', { modifiers: [], key: 'a', code: 'KeyA' }, { modifiers: [], key: 'a', code: 'Numpad1' }, false],
    ['one code empty: keys decide', { modifiers: ['cmd'], key: 'S', code: '' }, { modifiers: ['cmd'], key: 's', code: 'KeyS' }, true],
    ['both keys blank', { modifiers: [], key: ' ', code: '' }, { modifiers: [], key: '', code: 'KeyA' }, false],
    ['modifiers differ', { modifiers: ['cmd', 'shift'], key: 's', code: 'KeyS' }, { modifiers: ['cmd'], key: 's', code: 'KeyS' }, false],
    ['modifier order and aliases', { modifiers: ['shift', 'command'], key: 'k', code: '' }, { modifiers: ['meta', 'shift', 'fn'], key: 'k', code: '' }, true],
  ])('chordsEqual: %s', (_n, a, b, equal) => {
    expect(chordsEqual(a, b)).toBe(equal);
    expect(chordsEqual(b, a)).toBe(equal);
  });

  it.each([
    [['cmd', 'shift'], 'p', 'KeyP', '⇧⌘P'],
    [[], 'return', '', 'Enter'],
    [['alt', 'ctrl', 'shift', 'cmd'], 'k', 'KeyK', '⌃⌥⇧⌘K'],
    [['cmd'], '4', 'Digit4', '⌘4'],
    [[], 'escape', 'Escape', 'Esc'],
    [[], 'f5', 'F5', 'F5'],
    [['ctrl'], '/', 'Slash', '⌃/'],
    [[], 'left', 'ArrowLeft', '←'],
    [[], 'pagedown', '', 'PgDn'],
    [[], 'x', '', 'X'],
    [[], 'numpad', '', 'numpad'],
    [[], '1', 'Numpad1', 'Numpad1'],
    [['cmd'], '', '', ''],
    [['cmd'], '  ', ' ', ''],
  ])('formatChord(%j, %j, %j) = %j', (mods, key, code, label) => {
    expect(formatChord(mods, key, code)).toBe(label);
  });

  it.each<[string, ChordEvent, unknown]>([
    ['Command+Shift+4', press('$', 'Digit4', { meta: true, shift: true }), { modifiers: ['shift', 'cmd'], key: '4', code: 'Digit4' }],
    ['Option+G types ©, reads g', press('©', 'KeyG', { alt: true }), { modifiers: ['alt'], key: 'g', code: 'KeyG' }],
    ['Escape is a key like any other', press('Escape', 'Escape'), { modifiers: [], key: 'escape', code: 'Escape' }],
    ['numpad key from the event key', press('1', 'Numpad1', { ctrl: true }), { modifiers: ['ctrl'], key: '1', code: 'Numpad1' }],
    ['no code', press('F13', ''), { modifiers: [], key: 'f13', code: '' }],
    ['Shift alone', press('Shift', 'ShiftLeft', { shift: true }), null],
    ['Meta alone', press('Meta', 'MetaRight', { meta: true }), null],
    ['right Alt that reports another key', press('AltGraph', 'AltRight'), null],
    ['Control by its key only', press('Control', '', { ctrl: true }), null],
    ['nothing to name', press('', ''), null],
  ])('eventToChord: %s', (_n, e, chord) => {
    expect(eventToChord(e)).toEqual(chord);
  });

  it('counts the Super key (OSLeft, OSRight) as ⌘ while it is held', () => {
    const win = new EventTarget();
    trackSuperKeys(win);
    const key = (type: string, code: string) => win.dispatchEvent(Object.assign(new Event(type), { code }));
    expect(eventToChord(press('Super', 'OSLeft'))).toBeNull();
    key('keydown', 'OSLeft');
    expect(eventToChord(press('s', 'KeyS'))).toEqual({ modifiers: ['cmd'], key: 's', code: 'KeyS' });
    key('keyup', 'KeyS');
    expect(eventToChord(press('s', 'KeyS', { shift: true }))).toEqual({ modifiers: ['shift', 'cmd'], key: 's', code: 'KeyS' });
    key('keyup', 'OSLeft');
    expect(eventToChord(press('s', 'KeyS'))).toEqual({ modifiers: [], key: 's', code: 'KeyS' });
    key('keydown', 'OSRight');
    win.dispatchEvent(new Event('blur'));
    expect(eventToChord(press('s', 'KeyS'))?.modifiers).toEqual([]);
  });
});

describe('codes shared with the native hotkey table', () => {
  // The native unit test registers every code of this file; this side keeps the file in step.
  const file = new URL('../../native/tests/data/recorded_key_codes.txt', import.meta.url);
  const listed = readFileSync(file, 'utf8').split('\n').filter(Boolean);

  it('lists exactly the codes the recorder is made for, and each records as itself', () => {
    expect(listed, 'native/tests/data/recorded_key_codes.txt is out of step with recordedKeyCodes()').toEqual(recordedKeyCodes());
    for (const code of listed) {
      const chord = eventToChord(press('x', code, { ctrl: true }));
      expect(chord?.code, code).toBe(code);
      expect(chord?.key, code).toBeTruthy();
    }
  });
});
