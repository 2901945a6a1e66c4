// The update check and banner on the real binary against a loopback release server, signed in the test
// with throw-away minisign keys: a newer signed release is offered, downloaded with its progress shown,
// verified and refused for install (this platform has no bundle to replace); a tampered file, another
// key's signature, a signature that names no version, an older version and an unreachable endpoint never
// get further.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freePort, launchApp, ROOT, untilOk, type LarkspurApp } from './lib/app';

const MANIFEST_PATH = '/releases/latest/download/latest.json';
const ARTEFACT_PATH = '/download/larkspur-automation.tar.gz';
const TARGET = `linux-${os.machine()}`;
const LINUX_REFUSAL =
  'Installing updates is not supported on this platform: there is no application bundle to replace ' +
  '(the downloaded update 0.2.0 was verified and discarded)';

let keys: string;
const keyFile = (name: string, ext: 'pub' | 'key') => path.join(keys, `${name}.${ext}`);
const b64 = (file: string) => fs.readFileSync(file).toString('base64');

function minisign(args: string[]) {
  execFileSync('minisign', args, { stdio: 'ignore' });
}

/**
 * Signs `bytes` with one of the test keys and the trusted comment a release carries (its version); answers
 * the Base64 of the .minisig file, as manifests carry it.
 */
function sign(bytes: Buffer, key: string, comment = 'version:0.2.0'): string {
  const file = path.join(keys, `${crypto.randomUUID()}.tar.gz`);
  fs.writeFileSync(file, bytes);
  minisign(['-S', '-s', keyFile(key, 'key'), '-m', file, '-t', comment]);
  return b64(`${file}.minisig`);
}

interface Release {
  version: string;
  signature: string;
  /** What the server sends for the artefact. */
  bytes: Buffer;
  /** Holds the artefact after its first half until release() is called. */
  holdHalfway?: boolean;
}

interface ReleaseServer {
  endpoint: string;
  requests: string[];
  release(): void;
  close(): Promise<void>;
}

async function startReleaseServer(r: Release): Promise<ReleaseServer> {
  let open: () => void = () => {};
  const gate = new Promise<void>((ok) => (open = ok));
  const requests: string[] = [];
  let base = '';
  const server = http.createServer(async (req, res) => {
    requests.push(req.url ?? '');
    if (req.url === MANIFEST_PATH) {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(
        JSON.stringify({
          version: r.version,
          notes: 'Faster runs',
          pub_date: '2026-12-01T00:00:00Z',
          platforms: { [TARGET]: { url: base + ARTEFACT_PATH, signature: r.signature } },
        }),
      );
      return;
    }
    if (req.url === ARTEFACT_PATH) {
      res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': r.bytes.length });
      const half = r.bytes.length / 2;
      res.write(r.bytes.subarray(0, half));
      if (r.holdHalfway) await gate;
      res.end(r.bytes.subarray(half));
      return;
    }
    res.writeHead(404).end();
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    endpoint: base + MANIFEST_PATH,
    requests,
    release: () => open(),
    close: () => {
      open();
      server.closeAllConnections();
      return new Promise<void>((ok) => server.close(() => ok()));
    },
  };
}

describe('update check and banner against a loopback release server', () => {
  let app: LarkspurApp | undefined;
  let server: ReleaseServer | undefined;
  const artefact = crypto.randomBytes(64 * 1024);

  beforeAll(() => {
    keys = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-update-keys-'));
    for (const k of ['release', 'other']) minisign(['-G', '-W', '-p', keyFile(k, 'pub'), '-s', keyFile(k, 'key')]);
  });
  afterEach(async () => {
    await app?.stop();
    await server?.close();
    app = undefined;
    server = undefined;
  });
  afterAll(() => fs.rmSync(keys, { recursive: true, force: true }));

  const js = <T>(body: string, args: unknown[] = []) => app!.session.execute<T>(body, args);
  const textOf = (css: string) =>
    js<string | null>('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', [css]);
  const updateStatus = () => js<string | null>('return document.querySelector("[data-update-status]")?.getAttribute("data-update-status") ?? null;');
  const until = <T>(read: () => Promise<T>, ok: (v: T) => boolean, what: string, ms = 20_000) => untilOk(what, read, ok, ms);

  // The page as the driver renders it; a driver snapshot may stall under load, so it is best-effort.
  async function pageShot(name: string) {
    try {
      const png = await app!.session.cmd<string>('GET', '/screenshot', undefined, 15_000);
      fs.mkdirSync(path.join(ROOT, 'build/screenshots'), { recursive: true });
      fs.writeFileSync(path.join(ROOT, 'build/screenshots', name), Buffer.from(png, 'base64'));
    } catch {
      // no page snapshot this time
    }
  }

  async function launch(endpoint: string) {
    app = await launchApp({
      // The automatic check at once, not after its 4 s.
      env: { LARKSPUR_UPDATE_ENDPOINT: endpoint, LARKSPUR_UPDATE_PUBKEY: b64(keyFile('release', 'pub')), LARKSPUR_UPDATE_CHECK_DELAY_MS: '0' },
    });
    await until(() => js<boolean>('return !!document.querySelector("[data-update-status]");'), Boolean, 'the frame');
    const ko = (await js<string>('return document.documentElement.lang;')) === 'ko';
    return ko
      ? { available: '업데이트 가능', downloading: '다운로드 중…', failed: '업데이트 실패' }
      : { available: 'Update available', downloading: 'Downloading…', failed: 'Update failed' };
  }

  // The offered update, installed from the banner: answers the texts and leaves a marker that a
  // relaunch would wipe.
  async function offeredAndInstalled(endpoint: string) {
    const texts = await launch(endpoint);
    await until(() => textOf('[data-testid=update-title]'), (t) => t === texts.available, 'the offer');
    expect(await textOf('[data-testid=update-version]')).toBe('v0.2.0');
    // The settings dialog opens by itself when a permission is missing; it would cover the banner.
    if (await js<boolean>('return !!document.querySelector("[data-testid=settings-modal]");'))
      await app!.session.click(await app!.session.findElement('[data-testid=settings-modal] button[aria-label=close]'));
    await js('window.__e2eMarker = "still here";');
    await app!.session.click(await app!.session.findElement('[data-testid=update-install]'));
    return texts;
  }

  async function endsInFailure(texts: { failed: string }, error: string) {
    await until(() => textOf('[data-testid=update-title]'), (t) => t === texts.failed, 'the failed state');
    expect(await textOf('[data-testid=update-error]')).toBe(error);
    expect(await updateStatus()).toBe('error');
    // Nothing was installed and nothing relaunched: the same page is still there.
    expect(await js('return window.__e2eMarker;')).toBe('still here');
  }

  it('a newer signed release is found, downloaded with progress, verified and refused for install', async () => {
    server = await startReleaseServer({
      version: '0.2.0',
      signature: sign(artefact, 'release'),
      bytes: artefact,
      holdHalfway: true,
    });
    const texts = await offeredAndInstalled(server.endpoint);
    // The progress events reached the page: half the announced bytes are in while the server holds.
    await until(() => textOf('[data-testid=update-title]'), (t) => t === `${texts.downloading} 50%`, 'half the download');
    server.release();
    await endsInFailure(texts, LINUX_REFUSAL);
    // One automatic check, one fresh check before the download, one download.
    expect(server.requests).toEqual([MANIFEST_PATH, MANIFEST_PATH, ARTEFACT_PATH]);
    await pageShot('update-refused.png');
  });

  const tampered = Buffer.from(artefact);
  tampered[1234] ^= 0x01;
  it.each([
    ['a tampered file', () => ({ signature: sign(artefact, 'release'), bytes: tampered }), 'signature verification failed'],
    [
      'a signature by another key',
      () => ({ signature: sign(artefact, 'other'), bytes: artefact }),
      'the signature was made with a different key',
    ],
    [
      'a signature whose trusted comment names no version',
      () => ({ signature: sign(artefact, 'release', 'larkspur-automation update'), bytes: artefact }),
      'its trusted comment names no version (version:X.Y.Z)',
    ],
  ])('%s is downloaded, fails verification and shows the error', async (_name, make, why) => {
    server = await startReleaseServer({ version: '0.2.0', ...make() });
    const texts = await offeredAndInstalled(server.endpoint);
    await endsInFailure(texts, `the update signature does not verify: ${why}`);
    expect(server.requests).toEqual([MANIFEST_PATH, MANIFEST_PATH, ARTEFACT_PATH]);
  });

  it('an older release offers nothing and shows no banner', async () => {
    server = await startReleaseServer({ version: '0.0.9', signature: sign(artefact, 'release'), bytes: artefact });
    await launch(server.endpoint);
    await until(updateStatus, (s) => s === 'upToDate', 'the check');
    expect(await js('return !!document.querySelector("[data-testid=update-banner]");')).toBe(false);
    expect(server.requests).toEqual([MANIFEST_PATH]);
    expect(await app!.invoke('plugin:updater|check')).toBeNull();
  });

  it('an unreachable endpoint ends in the silent error state', async () => {
    const endpoint = `http://127.0.0.1:${await freePort()}${MANIFEST_PATH}`;
    await launch(endpoint);
    await until(updateStatus, (s) => s === 'error', 'the failed check');
    expect(await js('return !!document.querySelector("[data-testid=update-banner]");')).toBe(false);
    const r = await app!.invokeResult('plugin:updater|check');
    expect(r.ok).toBe(false);
    expect(String((r as { error: unknown }).error)).toMatch(new RegExp(`^request to ${endpoint} failed: `));
  });
});
