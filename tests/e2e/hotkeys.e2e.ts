// Workflow hotkeys on the real binary: a saved global hotkey fires hotkey-fired in the page when its chord
// is posted through XTest, and a save that disables or deletes it takes it away.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, sleep, type LarkspurApp } from './lib/app';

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

function pressChord(chord: string): void {
  execFileSync('xdotool', ['key', chord]);
}


describe('global hotkeys', () => {
  let app: LarkspurApp;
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
  });

  it('stops firing after a save that disables the hotkey, and fires again once re-enabled', async () => {
    await app.invoke('save_workflows', { workflows: [workflow('wf-k', 'Morning 보고서', { ...ctrlShiftK, enabled: false })] });
    await sleep(700); // past the debounce window of the last firing
    pressChord('ctrl+shift+k');
    await expect(app.waitForEvent('hotkey-fired', 1_500)).rejects.toThrow(/no hotkey-fired event/);

    await app.invoke('save_workflows', { workflows: [workflow('wf-j', 'Renamed', { ...ctrlShiftK, code: '', key: 'j' })] });
    pressChord('ctrl+shift+j');
    expect(await app.waitForEvent('hotkey-fired')).toEqual({ workflowId: 'wf-j', name: 'Renamed' });
  });

  it('stops firing after a save that deletes the workflow', async () => {
    await app.invoke('save_workflows', { workflows: [] });
    await sleep(700);
    pressChord('ctrl+shift+j');
    await expect(app.waitForEvent('hotkey-fired', 1_500)).rejects.toThrow(/no hotkey-fired event/);
  });
});
