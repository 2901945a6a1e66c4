// Test module: waits the given seconds without any command.
import { createElement } from 'react';
import { createTextBlockModule } from '../../../../../src/blocks/factory';

export default createTextBlockModule({
  meta: { type: 'delay', label: '대기', hint: '초 단위 지연', defaultTitle: '대기', defaultValue: '2', group: '앱' },
  icon: () => null,
  Fields: ({ value }) => createElement('span', null, value),
  execute: async (block) => {
    const seconds = Number(block.value) || 0;
    await new Promise((r) => setTimeout(r, seconds * 1000));
    return { ok: true, output: JSON.stringify({ seconds, value: `${seconds}s` }) };
  },
});
