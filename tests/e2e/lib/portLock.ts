// A fixed port held for one test at a time across every test run on this machine: two runs at once would
// otherwise both bind it (the Google sign-in's 17843 has no override), and one of them would fail.
import { spawn, type ChildProcess } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

export interface PortLock {
  release(): void;
}

/** Waits until no other run holds the port's lock file, then holds it until release() or exit. */
export async function holdPort(port: number, timeoutMs = 100_000): Promise<PortLock> {
  const file = path.join(os.tmpdir(), `larkspur-port-${port}.lock`);
  // One process takes the lock on its descriptor and keeps it while it reads our pipe: killed, or the
  // pipe closed at our exit, it lets go.
  const holder: ChildProcess = spawn('sh', ['-c', `exec 9>>"$0" && flock -x 9 && echo held && exec cat`, file], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const release = () => {
    if (holder.exitCode === null && holder.signalCode === null) holder.kill('SIGKILL');
  };
  process.once('exit', release);
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => {
      release();
      reject(new Error(`port ${port} stayed held by another test run for ${timeoutMs} ms (${file})`));
    }, timeoutMs);
    holder.stdout!.once('data', () => {
      clearTimeout(timer);
      resolve();
    });
    holder.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the lock of port ${port} could not be taken (exit ${code})`));
    });
  });
  return { release };
}
