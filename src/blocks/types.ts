// The contract every block module keeps.
import type { ComponentType } from 'react';
import type { StepContext } from '../lib/expr';
import type { InstalledApp } from '../lib/installedApp';
import type { BlockResult } from '../lib/invoke';
import type { WorkflowBlock } from '../lib/workflowGraph';

/** Registry order. */
export const BLOCK_TYPES = [
  'open_app',
  'open_finder',
  'favorite',
  'delay',
  'system_control',
  'keystroke',
  'shortcut',
  'mouse_click',
  'notification',
  'web_navigate',
  'web_click',
  'web_extract',
  'web_loading_wait',
  'applescript',
  'shell',
  'script',
  'if',
  'google_sheets',
  'clipboard_image_check',
  'ai',
] as const;

export type BlockType = (typeof BLOCK_TYPES)[number];

export const BLOCK_GROUPS = ['앱', '입력', '웹', '데이터', '흐름', '스크립트'] as const;
export type BlockGroup = (typeof BLOCK_GROUPS)[number];

export interface BlockMeta {
  type: BlockType;
  label: string;
  hint: string;
  defaultTitle: string;
  defaultValue: string;
  group: BlockGroup;
  /** 1 (or absent): offered in the palette; 2: registered and runnable, not offered. */
  release?: 1 | 2;
}

export type { BlockResult };

export interface BlockExecuteContext {
  log?: (text: string) => void;
  stepContext?: StepContext;
}

export interface BlockFieldDeps {
  installedApps: InstalledApp[];
  onAppsUpdate: (path: string, iconDataUrl: string) => void;
  onStartCapture: () => void;
  workflowBlocks: WorkflowBlock[];
  currentBlockId: string;
  lastOutput: string | null | undefined;
}

export interface BlockFieldsProps {
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
  deps: BlockFieldDeps;
}

export interface ParsedFieldsProps<P> {
  params: P;
  disabled: boolean;
  deps: BlockFieldDeps;
  update: (f: (params: P) => P) => void;
}

export type BlockIcon = ComponentType<{ className?: string; size?: number | string; strokeWidth?: number | string }>;

export interface BlockModule {
  meta: BlockMeta;
  icon: BlockIcon;
  Fields: ComponentType<BlockFieldsProps>;
  execute: (block: WorkflowBlock, context: BlockExecuteContext) => Promise<BlockResult>;
}

/** A validation gives nothing (pass) or a failed result. */
export type BlockValidation = void | undefined | null | { ok: false; error?: string } | BlockResult;
