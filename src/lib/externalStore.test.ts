import { describe, expect, it } from 'vitest';
import { createExternalStore } from './externalStore';

describe('external store', () => {
  it('tells each listener once per set, equal states included, until it unsubscribes', () => {
    const s = createExternalStore(1);
    const seen: string[] = [];
    const offA = s.subscribe(() => seen.push(`a${s.getState()}`));
    s.subscribe(() => seen.push(`b${s.getState()}`));
    s.set(2);
    s.set(2);
    offA();
    s.set(3);
    expect(seen).toEqual(['a2', 'b2', 'a2', 'b2', 'b3']);
  });

  it('tells a listener subscribed during a notice from the next set on, so a resubscribing one cannot loop', () => {
    const s = createExternalStore('x');
    let calls = 0;
    const listen = () => {
      calls += 1;
      off();
      off = s.subscribe(listen);
    };
    let off = s.subscribe(listen);
    s.set('y');
    expect(calls).toBe(1);
    s.set('z');
    expect(calls).toBe(2);
  });
});
