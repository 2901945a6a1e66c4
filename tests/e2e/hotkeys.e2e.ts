// Workflow hotkeys on the real binary: a saved global hotkey fires hotkey-fired in the page when its chord
// is posted through XTest, and a save that disables or deletes it takes it away (a chord still saved,
// pressed after it, fires in its place).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, ROOT, sleep, type LarkspurApp } from './lib/app';

interface Hotkey {
  enabled: boolean;
  modifiers: string[];
  key: string;
  code: string;
  scope: string;
  appName: string | null;
}

function workflow(id: string, name: string, hotkey: Hotkey | null) {
  return { id, name, blocks: [], edges: [], schedule: null, hotkey, updatedAt: 1_700_000_000_000 };
}

const ctrlShiftK: Hotkey = { enabled: true, modifiers: ['ctrl', 'shift'], key: 'k', code: 'KeyK', scope: 'global', appName: null };
const ctrlShiftC: Hotkey = { ...ctrlShiftK, key: 'c', code: 'KeyC' };
const control = workflow('wf-c', 'Control', ctrlShiftC);

// The core's one debounce window across all hotkeys, read from where it is defined.
const DEBOUNCE_MS = Number(/kHotkeyDebounceMs = (\d+);/.exec(fs.readFileSync(path.join(ROOT, 'native/src/hotkeys.h'), 'utf8'))![1]);

function pressChord(chord: string): void {
  execFileSync('xdotool', ['key', chord]);
}

describe('global hotkeys', () => {
  let app: LarkspurApp;
  // The firing came before the page saw its event, so the window has passed once this much time has.
  const pastTheDebounce = () => sleep(DEBOUNCE_MS);
  // A chord that must not fire, then one that must: the next event is the second one's, so the first
  // neither fired nor took the window.
  async function firesNothingThenControl(chord: string): Promise<void> {
    pressChord(chord);
    pressChord('ctrl+shift+c');
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: 'wf-c', name: 'Control' });
    await pastTheDebounce();
  }

  beforeAll(async () => {
    app = await launchApp({
      files: {
        [`.local/share/${APP_IDENTIFIER}/workflows.json`]: JSON.stringify([
          workflow('wf-k', 'Morning 보고서', ctrlShiftK),
          workflow('wf-none', 'No hotkey', null),
        ]),
      },
    });
    await app.listen('hotkey-fired');
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('fires hotkey-fired with the workflow id and name for a hotkey saved before start', async () => {
    pressChord('ctrl+shift+k');
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: 'wf-k', name: 'Morning 보고서' });
    await pastTheDebounce();
  });

  it('stops firing after a save that disables the hotkey, and fires again once re-enabled', async () => {
    await app.invoke('save_workflows', { workflows: [workflow('wf-k', 'Morning 보고서', { ...ctrlShiftK, enabled: false }), control] });
    await firesNothingThenControl('ctrl+shift+k');

    await app.invoke('save_workflows', { workflows: [workflow('wf-j', 'Renamed', { ...ctrlShiftK, code: '', key: 'j' }), control] });
    pressChord('ctrl+shift+j');
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: 'wf-j', name: 'Renamed' });
    await pastTheDebounce();
  });

  it('stops firing after a save that deletes the workflow', async () => {
    await app.invoke('save_workflows', { workflows: [control] });
    await firesNothingThenControl('ctrl+shift+j');
  });
});
