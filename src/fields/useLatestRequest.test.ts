import { describe, expect, it } from 'vitest';
import { createLatestRequest, type LatestAnswer } from './useLatestRequest';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// The answer held as a React state would hold it, and the errors reported.
function harness() {
  const held = { answer: { key: '', value: [] as string[], loading: false } as LatestAnswer<string[]> };
  const errors: unknown[] = [];
  const request = createLatestRequest<string[]>([], (change) => void (held.answer = change(held.answer)), (e) => errors.push(e));
  return { held, errors, request };
}

describe('createLatestRequest', () => {
  it('drops the late answer of an older request', async () => {
    const { held, errors, request } = harness();
    const older = deferred<string[]>();
    const newer = deferred<string[]>();
    const first = request.run('a', () => older.promise);
    const second = request.run('b', () => newer.promise);
    expect(held.answer.loading).toBe(true);
    newer.resolve(['B1', 'B2']);
    expect(await second).toEqual(['B1', 'B2']);
    older.resolve(['A1']);
    expect(await first).toBeNull();
    expect(held.answer).toEqual({ key: 'b', value: ['B1', 'B2'], loading: false });
    expect(errors).toEqual([]);
  });

  // What comes between a request and its answer, and whether the answer is still taken.
  it.each<[string, (r: ReturnType<typeof harness>['request']) => void, LatestAnswer<string[]>]>([
    ['nothing', () => {}, { key: 'a', value: ['A'], loading: false }],
    ['cancel', (r) => r.cancel(), { key: '', value: [], loading: false }],
    ['settle', (r) => r.settle('b', ['set']), { key: 'b', value: ['set'], loading: false }],
    ['stop', (r) => r.stop(), { key: '', value: [], loading: true }],
    ['stop, then start', (r) => (r.stop(), r.start()), { key: 'a', value: ['A'], loading: false }],
  ])('an answer after %s', async (_, between, expected) => {
    const { held, request } = harness();
    const answer = deferred<string[]>();
    const pending = request.run('a', () => answer.promise);
    between(request);
    answer.resolve(['A']);
    expect(await pending).toEqual(expected.key === 'a' ? ['A'] : null);
    expect(held.answer).toEqual(expected);
  });

  it('reports the error of the newest request only, and takes the empty value', async () => {
    const { held, errors, request } = harness();
    const older = deferred<string[]>();
    const newer = deferred<string[]>();
    const first = request.run('a', () => older.promise);
    const second = request.run('b', () => newer.promise);
    older.reject(new Error('late'));
    expect(await first).toBeNull();
    newer.reject(new Error('now'));
    expect(await second).toEqual([]);
    expect(errors.map((e) => (e as Error).message)).toEqual(['now']);
    expect(held.answer).toEqual({ key: 'b', value: [], loading: false });
  });
});
