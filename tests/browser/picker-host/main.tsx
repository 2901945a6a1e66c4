import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import './host.css';
import AppPicker from '../../../src/fields/AppPicker';
import type { InstalledApp } from '../../../src/lib/installedApp';

// The test seeds window.__pickerApps before load and reads window.__picker afterwards.
declare global {
  interface Window {
    __pickerApps?: InstalledApp[];
    __pickerValue?: string;
    __picker: { changes: string[]; icons: [string, string][] };
  }
}
window.__picker = { changes: [], icons: [] };

function Host() {
  const [value, setValue] = useState(window.__pickerValue ?? '');
  const [apps, setApps] = useState<InstalledApp[]>(window.__pickerApps ?? []);
  return (
    <div className="w-72 p-6">
      <AppPicker
        value={value}
        apps={apps}
        onChange={(name) => {
          window.__picker.changes.push(name);
          setValue(name);
        }}
        onAppsUpdate={(path, url) => {
          window.__picker.icons.push([path, url]);
          setApps((list) => list.map((a) => (a.path === path ? { ...a, iconDataUrl: url } : a)));
        }}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Host />
  </StrictMode>,
);
