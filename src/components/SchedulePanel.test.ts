import { describe, expect, it } from 'vitest';
import { DEFAULT_SCHEDULE, SCHEDULE_PRESETS } from './SchedulePanel';

describe('schedule presets', () => {
  it('labels and cron texts, in order; a workflow without a schedule shows it off at 09:00', () => {
    expect(SCHEDULE_PRESETS.map((p) => [p.label, p.cron])).toEqual([
      ['매일 09:00', '0 9 * * *'],
      ['평일 09:00', '0 9 * * 1-5'],
      ['매시간', '0 * * * *'],
      ['1분마다', '*/1 * * * *'],
    ]);
    expect(DEFAULT_SCHEDULE).toEqual({ enabled: false, cron: '0 9 * * *' });
  });
});
