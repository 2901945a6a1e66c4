import { StrictMode } from 'react';
import './index.css';
import { startWorkflowListLoad } from './lib/storage';

// The workflow list is asked for before the interface's script loads: the first frame waits for that
// answer, and the native side reads it while the page is still parsing the rest.
startWorkflowListLoad();

void Promise.all([import('react-dom/client'), import('./App')]).then(([{ createRoot }, { default: App }]) => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
