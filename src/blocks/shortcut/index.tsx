import { Command } from 'lucide-react';
import { useRef } from 'react';
import { useChordRecorder } from '../../fields/useChordRecorder';
import { formatChord } from '../../lib/keyboardChord';
import { createTextBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { BlockFieldsProps } from '../types';
import { parseShortcutParams, serializeShortcutParams } from './model';

export const KEY_BLANK_TEXT = '키가 비어 있습니다. 「키 입력」으로 설정하세요.';

function Fields({ value, disabled, onChange }: BlockFieldsProps) {
  const button = useRef<HTMLButtonElement>(null);
  const { recording, setRecording } = useChordRecorder((c) => onChange(serializeShortcutParams(c)), button);
  const p = parseShortcutParams(value);
  const label = formatChord(p.modifiers, p.key, p.code);
  return (
    <button
      ref={button}
      type="button"
      disabled={disabled}
      data-testid="shortcut-capture"
      data-recording={recording ? 'true' : undefined}
      title={recording ? '키를 누르거나 다시 클릭해 취소' : '클릭 후 키를 눌러 설정'}
      onClick={() => setRecording(!recording)}
      className="h-8 min-w-[7rem] rounded-lg bg-[#1a1a1d] px-3 font-mono text-xs text-[#f2f2f4] ring-1 ring-white/8 disabled:opacity-50"
      style={recording ? { outline: '2px solid #64d2ff', outlineOffset: 1 } : undefined}
    >
      {recording || !label ? '키 입력' : label}
    </button>
  );
}

export default createTextBlockModule({
  meta: {
    type: 'shortcut',
    label: '키 누르기',
    hint: 'Enter · Space · ⌘C …',
    en: { label: 'Key press', hint: 'Enter · Space · ⌘C…' },
    defaultTitle: '키 누르기',
    defaultValue: 'modifiers:;key:',
    group: 'input',
    release: 1,
  },
  icon: Command,
  Fields,
  keyChord: parseShortcutParams,
  async execute(block) {
    const p = parseShortcutParams(block.value);
    if (!p.key.trim() && !p.code.trim()) return { ok: false, error: KEY_BLANK_TEXT };
    return invokeOrFail('simulate_shortcut', p.code ? { modifiers: p.modifiers, key: p.key, code: p.code } : { modifiers: p.modifiers, key: p.key });
  },
});
