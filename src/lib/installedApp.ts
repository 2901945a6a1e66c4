// An installed application as the core lists it; its icon comes later, asked for one by one.
export interface InstalledApp {
  name: string;
  path: string;
  category: string;
  iconDataUrl: string | null;
}
