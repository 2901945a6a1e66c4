// Usage statistics are opt-in and, in this build, nothing is ever sent: there is no endpoint.
export const TELEMETRY_KEY = 'larkspur.telemetry.optIn';
/** Contact address shown under the usage-statistics switch (a setting of the application). */
export const TELEMETRY_CONTACT = 'privacy@larkspur.app';

export function readTelemetryOptIn(): boolean {
  try {
    return localStorage.getItem(TELEMETRY_KEY) === '1';
  } catch {
    return false;
  }
}

export function writeTelemetryOptIn(on: boolean): void {
  try {
    localStorage.setItem(TELEMETRY_KEY, on ? '1' : '0');
  } catch {
    // Unwritable storage: the switch simply does not survive a restart.
  }
}

export function trackEvent(_name: string, _props?: Record<string, unknown>): void {
  if (!readTelemetryOptIn()) return;
  // Opted in, but this build has no collector; the event goes nowhere.
}
