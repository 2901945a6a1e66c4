// build/bin/text_field: a one-line text field in an X window of its own that prints what it gets
// ("ready <id>", "focus", "click <button> <x> <y>", "key <keysym> <modifiers>", "text <json>").
import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';

import { ROOT } from './app';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export interface FieldRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The small X client: its output lines as they arrive. */
export class TextField {
  readonly lines: string[] = [];
  private readonly proc: ChildProcess;
  constructor(rect: FieldRect) {
    this.proc = spawn(path.join(ROOT, 'build/bin/text_field'), [rect.x, rect.y, rect.width, rect.height].map(String), {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let rest = '';
    this.proc.stdout!.on('data', (d) => {
      const parts = (rest + String(d)).split('\n');
      rest = parts.pop() ?? '';
      this.lines.push(...parts);
    });
  }
  async waitFor(pred: (line: string) => boolean, what: string, timeoutMs = 10_000): Promise<string> {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      const hit = this.lines.find(pred);
      if (hit !== undefined) return hit;
      await sleep(25);
    }
    throw new Error(`the text field never got ${what}; it got ${JSON.stringify(this.lines)}`);
  }
  stop(): void {
    if (this.proc.pid && this.proc.exitCode === null) this.proc.kill('SIGKILL');
  }
}
