// The workflow store on the real binary: save_workflows then load_workflows through the page API, the file
// it writes, the texts a bad list or a bad file gets, and what is found planted at its paths.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_IDENTIFIER, launchApp, makeHome, type LarkspurApp } from './lib/app';

// A list as the interface sends it: blocks carry the run-time marks, optionals are left out.
const sent = [
  {
    id: 'wf-1',
    name: 'Morning 보고서 "quoted" / done',
    updatedAt: 1_718_000_000_123,
    blocks: [
      {
        id: 'b1',
        type: 'shell',
        title: 'Run',
        value: '{"command":"echo hi"}',
        position: { x: 80, y: 0.5 },
        isSimulating: false,
        hasRun: true,
        lastError: null,
        lastOutput: { stdout: 'hi\n', nested: [1, 2, 3] },
      },
      { id: 'b2', type: 'delay', title: 'Wait', value: '1000' },
    ],
    edges: [{ id: 'e1', source: 'b1', target: 'b2', sourceHandle: null }],
    hotkey: { enabled: true, modifiers: ['cmd'], key: 'k' },
  },
];

// What the store keeps of it: marks gone, defaults filled in, every key in order.
const kept = [
  {
    id: 'wf-1',
    name: 'Morning 보고서 "quoted" / done',
    blocks: [
      { id: 'b1', type: 'shell', title: 'Run', value: '{"command":"echo hi"}', position: { x: 80, y: 0.5 } },
      { id: 'b2', type: 'delay', title: 'Wait', value: '1000', position: { x: 0, y: 0 } },
    ],
    edges: [{ id: 'e1', source: 'b1', target: 'b2', sourceHandle: null, targetHandle: null }],
    schedule: null,
    hotkey: { enabled: true, modifiers: ['cmd'], key: 'k', code: '', scope: 'app', appName: null },
    updatedAt: 1_718_000_000_123,
  },
];

async function rejection(app: LarkspurApp, cmd: string, args?: unknown): Promise<unknown> {
  const r = await app.invokeResult(cmd, args);
  expect(r.ok).toBe(false);
  return r.ok ? null : r.error;
}

describe('workflow store', () => {
  let app: LarkspurApp;
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('answers the empty list before the first save', async () => {
    expect(await app.invoke('load_workflows')).toEqual([]);
    expect(fs.existsSync(path.join(app.dataDir, 'workflows.json'))).toBe(false);
  });

  it('round-trips a list through save and load, dropping the run-time marks', async () => {
    expect(await app.invoke('save_workflows', { workflows: sent })).toBeNull();
    expect(await app.invoke('load_workflows')).toEqual(kept);

    const file = fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8');
    expect(JSON.parse(file)).toEqual(kept);
    expect(file).not.toContain('lastOutput');
    expect(file).toContain('\n        "position": {\n          "x": 80.0,\n          "y": 0.5\n        }');
    expect(file.endsWith('\n]')).toBe(true);

    // The same list saved again gives the same bytes.
    await app.invoke('save_workflows', { workflows: kept });
    expect(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')).toBe(file);
  });

  it('rejects a bad list with the reader text and keeps the file', async () => {
    const before = fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8');
    expect(await rejection(app, 'save_workflows', { workflows: [{ id: 'x', name: 'y', updatedAt: 1 }] })).toBe(
      'invalid args `workflows` for command `save_workflows`: missing field `blocks`',
    );
    expect(await rejection(app, 'save_workflows', { workflows: [{ ...kept[0], updatedAt: 1.5 }] })).toBe(
      'invalid args `workflows` for command `save_workflows`: invalid type: floating point `1.5`, expected i64',
    );
    expect(await rejection(app, 'save_workflows', {})).toBe(
      'invalid args `workflows` for command `save_workflows`: command save_workflows missing required key workflows',
    );
    expect(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')).toBe(before);
  });
});

describe('workflow store with a damaged file', () => {
  let app: LarkspurApp;
  const damaged = '[\n  {"id": "w", "name": "n", "blocks": [], "updatedAt": 1},\n  {"id": 7}\n]';
  beforeAll(async () => {
    app = await launchApp({ files: { [`.local/share/${APP_IDENTIFIER}/workflows.json`]: damaged } });
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('fails the load with the position of the fault and leaves the file alone', async () => {
    expect(await rejection(app, 'load_workflows')).toBe(
      'invalid type: integer `7`, expected a string at line 3 column 10',
    );
    expect(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')).toBe(damaged);
  });

  it('keeps the damaged file aside before a save replaces it', async () => {
    await app.invoke('save_workflows', { workflows: [] });
    expect(fs.readFileSync(path.join(app.dataDir, 'workflows.json'), 'utf8')).toBe('[]');
    const aside = fs.readdirSync(app.dataDir).filter((n) => n.startsWith('workflows.json.unreadable-'));
    expect(aside).toHaveLength(1);
    expect(fs.readFileSync(path.join(app.dataDir, aside[0]), 'utf8')).toBe(damaged);
  });
});

describe('workflow store with something planted at its temporary name', () => {
  let app: LarkspurApp;
  const file = () => path.join(app.dataDir, 'workflows.json');
  const planted = () => path.join(app.dataDir, 'workflows.json.tmp');
  const list = [{ id: 'w', name: 'n', blocks: [], updatedAt: 1 }];
  const storeFiles = () => fs.readdirSync(app.dataDir).filter((n) => n.startsWith('workflows.json')).sort();
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('never writes through a symbolic link planted there', async () => {
    const target = path.join(app.home, 'elsewhere.json');
    fs.writeFileSync(target, 'precious');
    fs.mkdirSync(app.dataDir, { recursive: true });
    fs.symlinkSync(target, planted());
    expect(await app.invoke('save_workflows', { workflows: list })).toBeNull();
    expect(fs.readFileSync(target, 'utf8')).toBe('precious');
    expect(fs.lstatSync(file()).isFile()).toBe(true);
    expect(JSON.parse(fs.readFileSync(file(), 'utf8'))[0].id).toBe('w');
    expect(fs.readlinkSync(planted())).toBe(target);
    expect(storeFiles()).toEqual(['workflows.json', 'workflows.json.tmp']);
  });

  it('keeps saving with a directory planted there', async () => {
    fs.rmSync(planted(), { force: true });
    fs.mkdirSync(app.dataDir, { recursive: true });
    fs.mkdirSync(planted());
    for (const name of ['first', 'second']) {
      expect(await app.invoke('save_workflows', { workflows: [{ ...list[0], name }] })).toBeNull();
      expect(JSON.parse(fs.readFileSync(file(), 'utf8'))[0].name).toBe(name);
    }
    expect(fs.statSync(planted()).isDirectory()).toBe(true);
    expect(storeFiles()).toEqual(['workflows.json', 'workflows.json.tmp']);
  });
});

// Start-up itself reads the store (the first hotkey synchronisation), so each fixture is there before it.
describe.each([
  { what: 'a FIFO', plant: (p: string) => execFileSync('mkfifo', [p]), kind: 'a FIFO' },
  { what: 'a link to /dev/zero', plant: (p: string) => fs.symlinkSync('/dev/zero', p), kind: 'a character device' },
])('workflow store that is $what', ({ plant, kind }) => {
  let app: LarkspurApp;
  let home: string;
  beforeAll(async () => {
    home = makeHome();
    const dir = path.join(home, '.local/share', APP_IDENTIFIER);
    fs.mkdirSync(dir, { recursive: true });
    plant(path.join(dir, 'workflows.json'));
    app = await launchApp({ home });
  });
  afterAll(async () => {
    await app?.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });

  it('starts, and the load fails at once with a clear error', async () => {
    expect(await rejection(app, 'load_workflows')).toBe(`workflows.json is not a regular file (${kind})`);
    expect(await app.invoke('plugin:app|name')).toBe('Larkspur Automation');
  });

  it('is replaced by the next save', async () => {
    expect(await app.invoke('save_workflows', { workflows: [] })).toBeNull();
    expect(fs.lstatSync(path.join(app.dataDir, 'workflows.json')).isFile()).toBe(true);
    expect(await app.invoke('load_workflows')).toEqual([]);
  });
});
