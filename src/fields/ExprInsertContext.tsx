// Which expression field of the open block editor receives the step-data chips.
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';

export interface ExprFieldRegistration {
  id: string;
  insert: (text: string) => void;
}

export interface ExprInsertApi {
  focusedId: string | null;
  registerFocus: (field: ExprFieldRegistration) => void;
  clearFocus: (id: string) => void;
  insertExpr: (text: string) => boolean;
}

const OUTSIDE: ExprInsertApi = {
  focusedId: null,
  registerFocus: () => {},
  clearFocus: () => {},
  insertExpr: () => false,
};

// A press on a chip takes the focus from the field for a moment (a press that may start a drag cannot
// be prevented); while it is held, the field's blur keeps its registration so the click still lands there.
let held = false;
export function holdExprFocus(): void {
  if (held) return;
  held = true;
  const release = () => {
    held = false;
    window.removeEventListener('pointerup', release, true);
    window.removeEventListener('dragend', release, true);
  };
  window.addEventListener('pointerup', release, true);
  window.addEventListener('dragend', release, true);
}
export function isExprFocusHeld(): boolean {
  return held;
}

const Ctx = createContext<ExprInsertApi>(OUTSIDE);

export function ExprInsertProvider({ children }: { children: ReactNode }) {
  const current = useRef<ExprFieldRegistration | null>(null);
  const [focusedId, setFocusedId] = useState<string | null>(null);

  const registerFocus = useCallback((field: ExprFieldRegistration) => {
    current.current = field;
    setFocusedId(field.id);
  }, []);

  const clearFocus = useCallback((id: string) => {
    if (current.current?.id !== id) return;
    current.current = null;
    setFocusedId(null);
  }, []);

  const insertExpr = useCallback((text: string) => {
    const field = current.current;
    if (!field) return false;
    field.insert(text);
    return true;
  }, []);

  const api = useMemo(() => ({ focusedId, registerFocus, clearFocus, insertExpr }), [focusedId, registerFocus, clearFocus, insertExpr]);
  return <Ctx.Provider value={api}>{children}</Ctx.Provider>;
}

export function useExprInsert(): ExprInsertApi {
  return useContext(Ctx);
}
