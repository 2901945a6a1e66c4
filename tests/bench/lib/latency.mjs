// What the benchmarks share: the median, and timing presses posted through chord_poster to their arrival
// in the page, with the line that sums them up.

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Posts `warmUp + runs` presses through the poster (its stdout lines are `lines`) and returns, past the
 * warm-up, the ms from each post to its arrival time, shifted from the page's array `window[queue]`.
 */
export async function timePresses(app, poster, lines, { queue, runs, warmUp, pollMs, gapMs, event, unit }) {
  const samples = [];
  for (let i = 0; i < warmUp + runs; i++) {
    poster.stdin.write('post\n');
    const posted = Number((await lines.next()).value);
    let arrived;
    for (const end = Date.now() + 5_000; arrived === undefined && Date.now() < end; ) {
      arrived = await app.session.execute(`return (window.${queue} || []).shift();`, []);
      if (arrived === undefined || arrived === null) {
        arrived = undefined;
        await sleep(pollMs);
      }
    }
    if (arrived === undefined) throw new Error(`${event} did not arrive for ${unit} ${i + 1}`);
    if (i >= warmUp) samples.push(arrived - posted);
    await sleep(gapMs);
  }
  return samples;
}

/** `<what>: median … ms (min, p90, max; n; whether the goal is met)`. */
export function latencyLine(what, samples, goalMs) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const m = median(s);
  return (
    `${what}: median ${m.toFixed(2)} ms ` +
    `(min ${s[0].toFixed(2)}, p90 ${at(0.9).toFixed(2)}, max ${s[s.length - 1].toFixed(2)}; n=${s.length}; ` +
    `goal < ${goalMs} ms: ${m < goalMs ? 'met' : 'NOT met'})`
  );
}
