// A keyring of the test's own for the real app: a private D-Bus session with an unlocked gnome-keyring on
// it, so the app's secrets never reach a real keyring and no unlock prompt can appear. Hand `address` to
// launchApp as DBUS_SESSION_BUS_ADDRESS; lookup() reads an item the way another program would.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { APP_IDENTIFIER } from './app';

export interface TestKeyring {
  address: string;
  /** The secret stored under the application's service and this account, or null. */
  lookup(account: string): string | null;
  /** Stores a secret there, as another program would. */
  store(account: string, value: string): void;
  /** Stops the keyring's process (SIGSTOP): calls to it wait, as for a prompt nobody answers; resume() goes on. */
  pause(): void;
  resume(): void;
  stop(): Promise<void>;
}

function ended(child: ChildProcess): Promise<void> {
  return child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((ok) => child.once('exit', () => ok()));
}

export async function startKeyring(): Promise<TestKeyring> {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-keyring-'));
  for (const d of ['data', 'run']) fs.mkdirSync(path.join(home, d), { mode: 0o700 });
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise<string>((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('dbus-daemon gave no address')), 10_000);
    bus.stdout!.on('data', (d) => {
      out += String(d);
      const nl = out.indexOf('\n');
      if (nl >= 0) {
        clearTimeout(timer);
        resolve(out.slice(0, nl).trim());
      }
    });
    bus.once('exit', () => reject(new Error('dbus-daemon ended')));
  });
  const env = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: address,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
  };
  delete (env as Record<string, string | undefined>).DISPLAY;
  // At least one byte of password on stdin creates and unlocks the login keyring without a prompt.
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin!.end('\n');
  const lookup = (account: string): string | null => {
    try {
      return execFileSync('secret-tool', ['lookup', 'service', APP_IDENTIFIER, 'account', account], {
        env,
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
        timeout: 10_000,
      });
    } catch {
      return null;
    }
  };
  // Ready once the secrets service owns its name on the bus.
  const deadline = Date.now() + 10_000;
  for (;;) {
    const owned = execFileSync(
      'dbus-send',
      ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'],
      { env, encoding: 'utf8' },
    );
    if (owned.includes('boolean true')) break;
    if (Date.now() > deadline) throw new Error('gnome-keyring-daemon never took org.freedesktop.secrets');
    await new Promise((r) => setTimeout(r, 50));
  }
  const store = (account: string, value: string) => {
    execFileSync('secret-tool', ['store', `--label=${APP_IDENTIFIER} ${account}`, 'service', APP_IDENTIFIER, 'account', account], {
      env,
      input: value,
      stdio: ['pipe', 'ignore', 'ignore'],
      timeout: 10_000,
    });
  };
  return {
    address,
    lookup,
    store,
    pause: () => void daemon.kill('SIGSTOP'),
    resume: () => void daemon.kill('SIGCONT'),
    stop: async () => {
      daemon.kill('SIGCONT');
      for (const child of [daemon, bus]) {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        await ended(child);
      }
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}
