// The contract every block module keeps.
import type { ComponentType } from 'react';
import type { StepContext } from '../lib/expr';
import type { InstalledApp } from '../lib/installedApp';
import type { KeyChord } from '../lib/keyboardChord';
import type { BlockResult } from '../lib/invoke';
import type { OutputSchemaField } from '../lib/stepSchemas';
import type { WorkflowBlock } from '../lib/workflowGraph';

/** Palette groups, in palette order, by stable id; their display names are frame texts (`blocks.group.<id>`). */
export const BLOCK_GROUPS = ['app', 'input', 'web', 'data', 'flow', 'script'] as const;
export type BlockGroup = (typeof BLOCK_GROUPS)[number];

/** A palette label and its hint. */
export interface BlockLabel {
  label: string;
  hint: string;
}

export interface BlockMeta {
  type: string;
  /** Korean: the palette in Korean, node headers and the editor everywhere. */
  label: string;
  hint: string;
  /** The palette in English. */
  en: BlockLabel;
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
  /** The keys a block of this type gives the next ones, shown before it has run; the plain value when absent. */
  outputSchema?: (value: string) => OutputSchemaField[];
  /** The key chord a block of this type presses, for the hotkey check; absent for blocks that press none. */
  keyChord?: (value: string) => KeyChord | null;
  /** The named outputs a run picks one of by its `branch`, in drawing order; absent: one plain output. */
  outputHandles?: readonly string[];
}

/** A validation gives nothing (pass) or a failed result. */
export type BlockValidation = void | undefined | null | { ok: false; error?: string } | BlockResult;
