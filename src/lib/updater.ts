// The shell's updater, as the page sees it. Loaded on first need only (a chunk of its own).
import { createChannel, safeInvoke, type Channel } from './shellBridge';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

export type HeaderList = Array<[string, string]>;
export type HeadersInput = HeaderList | Record<string, string> | { forEach(cb: (value: string, name: string) => void): void };

export interface CheckOptions {
  headers?: HeadersInput;
  timeout?: number;
  proxy?: string;
  target?: string;
  allowDowngrades?: boolean;
}
export interface DownloadOptions {
  headers?: HeadersInput;
  timeout?: number;
}

/** How the binding reaches the shell; tests hand in their own. */
export interface Transport {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(onMessage: (message: unknown) => void): Channel;
}

export const shellTransport: Transport = {
  invoke: (cmd, args) => safeInvoke(cmd, args),
  channel: (onMessage) => createChannel(onMessage),
};

// The shell reads request headers as a list of [name, value] pairs.
export function headerList(h: HeadersInput): HeaderList {
  if (Array.isArray(h)) return h.map(([k, v]) => [String(k), String(v)]);
  const out: HeaderList = [];
  if (typeof (h as { forEach?: unknown }).forEach === 'function') {
    (h as { forEach(cb: (v: string, k: string) => void): void }).forEach((v, k) => out.push([k, v]));
    return out;
  }
  for (const [k, v] of Object.entries(h)) out.push([k, String(v)]);
  return out;
}

function withHeaderList<T extends { headers?: HeadersInput }>(options?: T): Record<string, unknown> {
  if (!options) return {};
  const { headers, ...rest } = options;
  return headers === undefined ? rest : { ...rest, headers: headerList(headers) };
}

export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;
  private bytesRid: number | null = null;

  constructor(
    meta: UpdateMetadata,
    private readonly transport: Transport = shellTransport,
  ) {
    this.rid = meta.rid;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date ?? null;
    this.body = meta.body ?? null;
    this.rawJson = meta.rawJson;
  }

  private async withChannel<R>(onEvent: ((e: DownloadEvent) => void) | undefined, run: (id: number) => Promise<R>) {
    const channel = this.transport.channel((m) => onEvent?.(m as DownloadEvent));
    try {
      return await run(channel.id);
    } finally {
      channel.close();
    }
  }

  /** Downloads and keeps the bytes in the shell for install(). */
  async download(onEvent?: (e: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const bytesRid = await this.withChannel(onEvent, (id) =>
      this.transport.invoke('plugin:updater|download', { onEvent: id, rid: this.rid, ...withHeaderList(options) }),
    );
    this.bytesRid = Number(bytesRid);
  }

  async install(): Promise<void> {
    if (this.bytesRid === null) throw new Error('Update.install called before Update.download');
    await this.transport.invoke('plugin:updater|install', { updateRid: this.rid, bytesRid: this.bytesRid });
    this.bytesRid = null;
  }

  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    await this.withChannel(onEvent, (id) =>
      this.transport.invoke('plugin:updater|download_and_install', {
        onEvent: id,
        rid: this.rid,
        ...withHeaderList(options),
      }),
    );
  }

  /** Releases the downloaded bytes and the update in the shell. */
  async close(): Promise<void> {
    if (this.bytesRid !== null) {
      const rid = this.bytesRid;
      this.bytesRid = null;
      await this.transport.invoke('plugin:resources|close', { rid });
    }
    await this.transport.invoke('plugin:resources|close', { rid: this.rid });
  }
}

/** null when there is nothing newer. */
export async function check(options?: CheckOptions, transport: Transport = shellTransport): Promise<Update | null> {
  const meta = (await transport.invoke('plugin:updater|check', withHeaderList(options))) as UpdateMetadata | null;
  return meta ? new Update(meta, transport) : null;
}
