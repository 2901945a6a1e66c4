// A small W3C WebDriver client: just what the whole-app tests need (session, navigation, scripts,
// elements, screenshots). Talks HTTP to a WebKitWebDriver on 127.0.0.1.

export class WebDriverError extends Error {
  constructor(
    readonly status: number,
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
    this.name = 'WebDriverError';
  }
}

export type ElementRef = { 'element-6066-11e4-a52e-4f735466cecf': string };

async function request<T>(base: string, method: string, path: string, body?: unknown, timeoutMs = 60_000): Promise<T> {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await res.text();
  let json: { value?: unknown } = {};
  try {
    json = text ? JSON.parse(text) : {};
  } catch {
    throw new WebDriverError(res.status, 'invalid response', text.slice(0, 200));
  }
  const value = json.value as { error?: string; message?: string } | undefined;
  if (!res.ok) {
    throw new WebDriverError(res.status, value?.error ?? 'http error', value?.message ?? text.slice(0, 200));
  }
  return json.value as T;
}

/** Polls /status until the driver answers ready. */
export async function waitForDriver(base: string, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  while (Date.now() < end) {
    try {
      const v = await request<{ ready?: boolean }>(base, 'GET', '/status', undefined, 2_000);
      if (v?.ready !== false) return;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebDriver at ${base} did not become ready: ${String(last)}`);
}

/** The script body run with `args` (plus the driver's callback, for an async script) as its arguments. */
export function withArgs(script: string, args: unknown[], async: boolean): string {
  if (!args.length) return script;
  const list = JSON.stringify(args);
  const call = async ? `${list}.concat([arguments[arguments.length - 1]])` : list;
  return `return (function () {\n${script}\n}).apply(this, ${call});`;
}

export class Session {
  constructor(
    readonly base: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  static async create(base: string, alwaysMatch: Record<string, unknown>, timeoutMs = 60_000): Promise<Session> {
    const v = await request<{ sessionId: string; capabilities: Record<string, unknown> }>(
      base,
      'POST',
      '/session',
      { capabilities: { alwaysMatch } },
      timeoutMs,
    );
    return new Session(base, v.sessionId, v.capabilities);
  }

  cmd<T = unknown>(method: string, path: string, body?: unknown, timeoutMs?: number): Promise<T> {
    return request<T>(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  navigate(url: string): Promise<null> {
    return this.cmd('POST', '/url', { url });
  }
  url(): Promise<string> {
    return this.cmd('GET', '/url');
  }
  /** Makes the frame with this index of the current browsing context the target of later commands; null: the top. */
  switchToFrame(id: number | null): Promise<null> {
    return this.cmd('POST', '/frame', { id });
  }
  title(): Promise<string> {
    return this.cmd('GET', '/title');
  }
  // The values in `args` are written into the script text as JSON, never sent as the driver's script
  // arguments, so that what a script acts on is in the very text the driver runs. The body still reads
  // them as `arguments[i]`.

  /** Runs a function body in the page; `arguments` holds args. */
  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.cmd('POST', '/execute/sync', { script: withArgs(script, args, false), args: [] });
  }
  /** Runs a function body whose last argument is the callback that ends it. */
  executeAsync<T = unknown>(script: string, args: unknown[] = [], timeoutMs = 30_000): Promise<T> {
    return this.cmd('POST', '/execute/async', { script: withArgs(script, args, true), args: [] }, timeoutMs + 5_000);
  }
  setTimeouts(t: { script?: number; pageLoad?: number; implicit?: number }): Promise<null> {
    return this.cmd('POST', '/timeouts', t);
  }
  findElement(css: string): Promise<ElementRef> {
    return this.cmd('POST', '/element', { using: 'css selector', value: css });
  }
  click(el: ElementRef): Promise<null> {
    return this.cmd('POST', `/element/${Object.values(el)[0]}/click`, {});
  }
  text(el: ElementRef): Promise<string> {
    return this.cmd('GET', `/element/${Object.values(el)[0]}/text`);
  }
  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.cmd('GET', '/window/rect');
  }
  /** The page as PNG bytes. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.cmd<string>('GET', '/screenshot'), 'base64');
  }
  delete(timeoutMs = 10_000): Promise<null> {
    return request(this.base, 'DELETE', `/session/${this.id}`, undefined, timeoutMs);
  }
}
