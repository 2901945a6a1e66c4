import type { WorkflowHotkey } from './workflowGraph';

export interface WorkflowPreset {
  name: string;
  description: string;
  blocks: { id: string; type: string; title: string; value: string }[];
  edges: { id: string; source: string; target: string }[];
  hotkey?: WorkflowHotkey;
}

export const PRESETS: WorkflowPreset[] = [
  {
    name: '웹페이지 열기',
    description: '브라우저에서 URL 하나를 여는 가장 간단한 프리셋입니다.',
    blocks: [
      {
        id: 'f1',
        type: 'web_navigate',
        title: 'URL 열기',
        // the stored form of a web_navigate block: Chrome, in a new tab
        value: 'browser:Google Chrome;url:https://example.com;newTab:1',
      },
    ],
    edges: [],
  },
];
