import { useCallback, useState } from 'react';

/** A dialog's open flag with stable show and hide handlers. */
export function useOpenState(initial = false) {
  const [open, setOpen] = useState(initial);
  const show = useCallback(() => setOpen(true), []);
  const hide = useCallback(() => setOpen(false), []);
  return { open, setOpen, show, hide };
}
