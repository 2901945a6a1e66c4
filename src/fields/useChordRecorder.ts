import { useEffect, useRef, useState, type RefObject } from 'react';
import { eventToChord, type KeyChord } from '../lib/keyboardChord';

/**
 * While recording, every key press is taken in the window's capture phase, before the canvas, the
 * node dialog (Escape) or the page sees it. A press of a modifier alone is swallowed and recording
 * goes on; the first real chord ends it. Losing the window's focus ends it without a chord, and so
 * does Escape when `escapeCancels` is set.
 */
export function useChordRecorder(
  onChord: (chord: KeyChord) => void,
  button?: RefObject<HTMLElement | null>,
  opts: { escapeCancels?: boolean } = {},
) {
  const escapeCancels = !!opts.escapeCancels;
  const [recording, setRecording] = useState(false);
  const onChordRef = useRef(onChord);
  onChordRef.current = onChord;

  useEffect(() => {
    if (!recording) return;
    button?.current?.focus();
    let done = false;
    const onKey = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (done) return;
      if (escapeCancels && e.key === 'Escape') {
        done = true;
        setRecording(false);
        button?.current?.blur();
        return;
      }
      const chord = eventToChord(e);
      if (!chord) return;
      done = true;
      setRecording(false);
      // A focused button would take the key's release (Space) as a click and start again.
      button?.current?.blur();
      onChordRef.current(chord);
    };
    const onBlur = () => {
      done = true;
      setRecording(false);
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('blur', onBlur);
    };
  }, [recording, button, escapeCancels]);

  return { recording, setRecording };
}
