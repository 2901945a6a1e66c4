// Parts of the interface whose code loads when they are first needed, so that the window's first script
// stays small. Each becomes its own file of the build.
import { lazy, Suspense, useState, type Attributes, type ComponentType } from 'react';

type Loader<P> = () => Promise<{ default: ComponentType<P> }>;

/** A dialog (a component with `open`): nothing of it loads or mounts until it first opens; then it stays. */
export function onFirstOpen<P extends { open: boolean }>(load: Loader<P>): ComponentType<P> {
  const Dialog = lazy(load);
  function FirstOpen(props: P) {
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    if (!opened) return null;
    return (
      <Suspense fallback={null}>
        <Dialog {...(props as P & Attributes)} />
      </Suspense>
    );
  }
  return FirstOpen;
}

/** A part that loads when it is first drawn; nothing shows in its place meanwhile. */
export function onFirstUse<P extends object>(load: Loader<P>): ComponentType<P> {
  const Part = lazy(load);
  function FirstUse(props: P) {
    return (
      <Suspense fallback={null}>
        <Part {...(props as P & Attributes)} />
      </Suspense>
    );
  }
  return FirstUse;
}
