import { describe, expect, it } from 'vitest';
import { buildHelpDocs } from '../lib/helpMarkdown';
import { HELP_DOCS } from './helpDocs';

describe('help documents', () => {
  it('order, ids and titles from the file map', () => {
    const docs = buildHelpDocs({
      '/docs/zeta.md': '# Zeta',
      '/docs/alpha.MD': '## only level two',
      '/docs/features.md': '# Features (V1)',
      '/docs/README.md': 'intro\n#  Docs index  \n# later',
    });
    expect(docs.map((d) => [d.id, d.title])).toEqual([
      ['README', 'Docs index'], ['features', 'Features (V1)'], ['alpha', 'alpha'], ['zeta', 'Zeta'],
    ]);
  });

  it('the built-in documents, their order and titles', () => {
    expect(HELP_DOCS.map((d) => [d.id, d.title])).toEqual([
      ['README', 'Docs index'],
      ['ARCHITECTURE', 'Architecture'],
      ['DIRECTORY', 'Directory map'],
      ['BLOCKS', 'Blocks (LEGO modules)'],
      ['FEATURES', 'Features (V1)'],
      ['TROUBLESHOOTING', 'Troubleshooting'],
      ['DISTRIBUTION', 'Distribution (글로벌 Mac 직접 배포)'],
      ['MARKETING_GOALS', 'Marketing Goals (북극성)'],
      ['MARKETING_PHASE1_AFFILIATE', 'Phase 1 — 제휴마케팅 운영 가이드'],
      ['RELEASE', 'Release (서명 · 공증 · DMG · 자동 업데이트)'],
    ]);
  });

  it('troubleshooting covers every listed symptom', () => {
    const text = HELP_DOCS.find((d) => d.id === 'TROUBLESHOOTING')!.content.toLowerCase();
    for (const topic of ['app picker', 'canvas', 'delete', 'permission', 'wrong app', 'schedule', 'block test', 'web', 'sheets', 'focus', '3000']) {
      expect(text).toContain(topic);
    }
  });
});
