import { StrictMode } from 'react';
import './index.css';
import { startWorkflowListLoad } from './lib/storage';

// The workflow list is asked for before the interface's script loads: the first frame waits for that
// answer, and the native side reads it while the page is still parsing the rest.
startWorkflowListLoad();

// Before it lets a click through, the window sends a key the page cannot name behind the keys still on
// their way to the page, so that a click never overtakes them. Such a key means nothing here: it reaches
// no handler (a chord being recorded would otherwise take it).
for (const type of ['keydown', 'keyup'] as const) {
  window.addEventListener(type, (e) => e.key === 'Unidentified' && e.stopImmediatePropagation(), true);
}

void Promise.all([import('react-dom/client'), import('./App')]).then(([{ createRoot }, { default: App }]) => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
