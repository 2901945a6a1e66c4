// Text fields that accept {{ }} expressions from the step-data chips, by click or by drop.
import { useCallback, useId, useRef, type CSSProperties, type DragEvent } from 'react';
import { FIELD_CLASS, TEXTAREA_CLASS } from './ui';
import { isExprFocusHeld, useExprInsert } from './ExprInsertContext';
import { insertAtSelection, placeCaretAfter, readExprDragData, selectionRange } from '../lib/exprMime';

interface CommonProps {
  value: string;
  onChange: (text: string) => void;
  disabled?: boolean;
  placeholder?: string;
  className?: string;
  fieldId?: string;
  onFocusExtra?: () => void;
}

const REGISTERED: CSSProperties = { outline: '1px solid rgba(100, 210, 255, 0.4)', outlineOffset: 0 };

function useExprField<T extends HTMLInputElement | HTMLTextAreaElement>(props: CommonProps) {
  const { value, onChange, disabled, fieldId, onFocusExtra } = props;
  const generated = useId();
  const id = fieldId ?? `expr-${generated}`;
  const ref = useRef<T | null>(null);
  const valueRef = useRef(value);
  valueRef.current = value;
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const { focusedId, registerFocus, clearFocus } = useExprInsert();

  // reads the latest value through refs, so a registration made at focus time never goes stale
  const insert = useCallback((text: string) => {
    const el = ref.current;
    const current = valueRef.current;
    const { start } = selectionRange(el, current);
    const next = insertAtSelection(el, current, text);
    onChangeRef.current(next);
    requestAnimationFrame(() => placeCaretAfter(ref.current, next, text, start));
  }, []);

  const onFocus = () => {
    registerFocus({ id, insert });
    onFocusExtra?.();
  };
  const onBlur = () => {
    if (!isExprFocusHeld()) clearFocus(id);
  };
  const onDragOver = (e: DragEvent<T>) => {
    if (disabled) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  };
  const onDrop = (e: DragEvent<T>) => {
    if (disabled) return;
    const expr = readExprDragData(e);
    if (!expr) return;
    e.preventDefault();
    registerFocus({ id, insert });
    insert(expr);
  };

  return {
    ref,
    id,
    handlers: { onFocus, onBlur, onDragOver, onDrop },
    style: focusedId === id ? REGISTERED : undefined,
  };
}

export function ExprInput(props: CommonProps) {
  const f = useExprField<HTMLInputElement>(props);
  return (
    <input
      ref={f.ref}
      type="text"
      data-expr-field={f.id}
      value={props.value}
      onChange={(e) => props.onChange(e.target.value)}
      disabled={props.disabled}
      placeholder={props.placeholder}
      className={props.className ?? FIELD_CLASS}
      style={f.style}
      {...f.handlers}
    />
  );
}

export function ExprTextarea(props: CommonProps & { rows?: number }) {
  const f = useExprField<HTMLTextAreaElement>(props);
  return (
    <textarea
      ref={f.ref}
      data-expr-field={f.id}
      value={props.value}
      onChange={(e) => props.onChange(e.target.value)}
      disabled={props.disabled}
      placeholder={props.placeholder}
      rows={props.rows ?? 5}
      spellCheck={false}
      className={props.className ?? TEXTAREA_CLASS}
      style={f.style}
      {...f.handlers}
    />
  );
}
