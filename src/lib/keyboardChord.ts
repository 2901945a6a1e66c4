// Key chords {modifiers, key, code}: normalising, comparing, labelling and reading them from key events.

export type Modifier = 'ctrl' | 'alt' | 'shift' | 'cmd';
export const MODIFIER_ORDER: readonly Modifier[] = ['ctrl', 'alt', 'shift', 'cmd'];

export interface KeyChord {
  modifiers: string[];
  key: string;
  code: string;
}

const MODIFIER_NAMES: Record<string, Modifier> = {
  ctrl: 'ctrl',
  control: 'ctrl',
  alt: 'alt',
  option: 'alt',
  shift: 'shift',
  cmd: 'cmd',
  command: 'cmd',
  meta: 'cmd',
};

const SYMBOLS: Record<Modifier, string> = { ctrl: '⌃', alt: '⌥', shift: '⇧', cmd: '⌘' };

/** Known names only, each once, in the canonical order. */
export function normalizeModifiers(names: readonly string[] | null | undefined): Modifier[] {
  const seen = new Set<Modifier>();
  for (const n of names ?? []) {
    const m = MODIFIER_NAMES[String(n).toLowerCase()];
    if (m) seen.add(m);
  }
  return MODIFIER_ORDER.filter((m) => seen.has(m));
}

// code -> [label, key name]
const NAMED_CODES: Record<string, [string, string]> = {
  Enter: ['Enter', 'enter'],
  NumpadEnter: ['Enter', 'enter'],
  Space: ['Space', 'space'],
  Tab: ['Tab', 'tab'],
  Escape: ['Esc', 'escape'],
  Backspace: ['⌫', 'backspace'],
  Delete: ['⌦', 'delete'],
  ArrowUp: ['↑', 'up'],
  ArrowDown: ['↓', 'down'],
  ArrowLeft: ['←', 'left'],
  ArrowRight: ['→', 'right'],
  Home: ['Home', 'home'],
  End: ['End', 'end'],
  PageUp: ['PgUp', 'pageup'],
  PageDown: ['PgDn', 'pagedown'],
  Slash: ['/', '/'],
  Backquote: ['`', '`'],
  Minus: ['-', '-'],
  Equal: ['=', '='],
  BracketLeft: ['[', '['],
  BracketRight: [']', ']'],
  Backslash: ['\\', '\\'],
  Semicolon: [';', ';'],
  Quote: ["'", "'"],
  Comma: [',', ','],
  Period: ['.', '.'],
};

const WORD_LABELS: Record<string, string> = {
  enter: 'Enter',
  return: 'Enter',
  space: 'Space',
  tab: 'Tab',
  escape: 'Esc',
  esc: 'Esc',
  backspace: '⌫',
  delete: '⌦',
  up: '↑',
  down: '↓',
  left: '←',
  right: '→',
  home: 'Home',
  end: 'End',
  pageup: 'PgUp',
  pagedown: 'PgDn',
};

const LETTER = /^Key([A-Z])$/;
const DIGIT = /^Digit([0-9])$/;
const FUNCTION = /^F[0-9]{1,2}$/;

export function codeLabel(code: string): string {
  if (!code) return '';
  const letter = LETTER.exec(code);
  if (letter) return letter[1];
  const digit = DIGIT.exec(code);
  if (digit) return digit[1];
  if (FUNCTION.test(code)) return code;
  const named = NAMED_CODES[code];
  return named ? named[0] : code;
}

export function codeToKeyName(code: string): string {
  if (!code) return '';
  const letter = LETTER.exec(code);
  if (letter) return letter[1].toLowerCase();
  const digit = DIGIT.exec(code);
  if (digit) return digit[1];
  if (FUNCTION.test(code)) return code.toLowerCase();
  return NAMED_CODES[code]?.[1] ?? '';
}

const blank = (s: string | null | undefined) => !s || !s.trim();

export function formatChord(modifiers: readonly string[] | null | undefined, key: string | null | undefined, code: string | null | undefined): string {
  if (blank(key) && blank(code)) return '';
  const symbols = normalizeModifiers(modifiers)
    .map((m) => SYMBOLS[m])
    .join('');
  const k = (key ?? '').trim();
  const label = codeLabel((code ?? '').trim()) || WORD_LABELS[k.toLowerCase()] || ([...k].length === 1 ? k.toUpperCase() : k);
  return symbols + label;
}

function sameModifiers(a: readonly string[] | null | undefined, b: readonly string[] | null | undefined): boolean {
  const x = normalizeModifiers(a);
  const y = normalizeModifiers(b);
  return x.length === y.length && x.every((m, i) => m === y[i]);
}

/** Codes decide when both chords have one (the layout may type another character); else the keys. */
export function chordsEqual(a: Partial<KeyChord>, b: Partial<KeyChord>): boolean {
  const ca = (a.code ?? '').trim();
  const cb = (b.code ?? '').trim();
  if (ca && cb) {
    if (ca.toLowerCase() !== cb.toLowerCase()) return false;
  } else {
    const ka = (a.key ?? '').trim();
    const kb = (b.key ?? '').trim();
    if (!ka || !kb || ka.toLowerCase() !== kb.toLowerCase()) return false;
  }
  return sameModifiers(a.modifiers, b.modifiers);
}

export type ChordEvent = Pick<KeyboardEvent, 'key' | 'code' | 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey'>;

const MODIFIER_KEYS = ['Meta', 'Control', 'Alt', 'Shift'];

// WebKitGTK names the Super key (⌘ on Linux) by the old codes and leaves metaKey false on the keys
// pressed with it, so it counts as Meta while it is held.
const SUPER_CODES = ['OSLeft', 'OSRight'];
const heldSuper = new Set<string>();

/** Follows the Super keys on a target (the window, in the capture phase). */
export function trackSuperKeys(target: Pick<EventTarget, 'addEventListener'>): void {
  const code = (e: Event) => (e as KeyboardEvent).code;
  target.addEventListener('keydown', (e) => void (SUPER_CODES.includes(code(e)) && heldSuper.add(code(e))), true);
  target.addEventListener('keyup', (e) => void heldSuper.delete(code(e)), true);
  // Released while another window had the keyboard: forget it when this one loses the focus.
  target.addEventListener('blur', (e) => void (e.target === target && heldSuper.clear()), true);
}
if (typeof window !== 'undefined') trackSuperKeys(window);

/** The chord of a key press; none for a modifier key pressed alone. */
export function eventToChord(e: ChordEvent): KeyChord | null {
  const key = e.key ?? '';
  const code = e.code ?? '';
  if (MODIFIER_KEYS.includes(key) || MODIFIER_KEYS.some((m) => code.startsWith(m)) || SUPER_CODES.includes(code)) return null;
  const flags: string[] = [];
  if (e.metaKey || heldSuper.size > 0) flags.push('cmd');
  if (e.ctrlKey) flags.push('ctrl');
  if (e.altKey) flags.push('alt');
  if (e.shiftKey) flags.push('shift');
  // From the code first, so Option+G reads "g" and not the character the layout makes of it.
  const name = codeToKeyName(code) || key.toLowerCase();
  if (!name) return null;
  return { modifiers: normalizeModifiers(flags), key: name, code };
}

/**
 * The codes of the keys a chord is normally recorded from (the codes the key-name table knows, the
 * function keys a keyboard has, the numpad and the international keys); every one must be a key the
 * native hotkey table registers.
 */
export function recordedKeyCodes(): string[] {
  const codes: string[] = [];
  for (let c = 65; c <= 90; c++) codes.push(`Key${String.fromCharCode(c)}`);
  for (let d = 0; d <= 9; d++) codes.push(`Digit${d}`);
  for (let f = 1; f <= 24; f++) codes.push(`F${f}`);
  codes.push(...Object.keys(NAMED_CODES));
  for (let d = 0; d <= 9; d++) codes.push(`Numpad${d}`);
  codes.push('NumpadAdd', 'NumpadSubtract', 'NumpadMultiply', 'NumpadDivide', 'NumpadDecimal', 'NumpadEqual', 'NumpadComma');
  codes.push('IntlBackslash', 'IntlRo', 'IntlYen', 'Insert', 'Help', 'CapsLock', 'ContextMenu', 'PrintScreen', 'ScrollLock', 'Pause', 'NumLock');
  return codes;
}
