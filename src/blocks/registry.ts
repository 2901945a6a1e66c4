// Every block type the interface knows, in palette order: the one list of block types. A folder
// `blocks/<type>/` holds the module (index), its value codec and choices (model) and its editor (fields).
import type { KeyChord } from '../lib/keyboardChord';
import { PLAIN_OUTPUT_SCHEMA, type OutputSchemaField } from '../lib/stepSchemas';
import type { WorkflowBlock } from '../lib/workflowGraph';
import ai from './ai';
import applescript from './applescript';
import clipboardImageCheck from './clipboard_image_check';
import delay from './delay';
import favorite from './favorite';
import googleSheets from './google_sheets';
import ifBlock from './if';
import keystroke from './keystroke';
import mouseClick from './mouse_click';
import notification from './notification';
import openApp from './open_app';
import openFinder from './open_finder';
import script from './script';
import shell from './shell';
import shortcut from './shortcut';
import systemControl from './system_control';
import { BLOCK_GROUPS, type BlockExecuteContext, type BlockGroup, type BlockIcon, type BlockModule, type BlockResult } from './types';
import webClick from './web_click';
import webExtract from './web_extract';
import webLoadingWait from './web_loading_wait';
import webNavigate from './web_navigate';

// What the rest of the interface needs of the block types comes from here, never from their folders.
export { BLOCK_GROUPS };
export type { BlockGroup, BlockIcon };

export const MODULES: readonly BlockModule[] = [
  openApp,
  openFinder,
  favorite,
  delay,
  systemControl,
  keystroke,
  shortcut,
  mouseClick,
  notification,
  webNavigate,
  webClick,
  webExtract,
  webLoadingWait,
  applescript,
  shell,
  script,
  ifBlock,
  googleSheets,
  clipboardImageCheck,
  ai,
];

const BY_TYPE = new Map(MODULES.map((m) => [m.meta.type, m] as const));

export function getBlock(type: string): BlockModule | undefined {
  return BY_TYPE.get(type);
}

export function listAllBlocks(): readonly BlockModule[] {
  return MODULES;
}

export function listPaletteBlocks(): BlockModule[] {
  return MODULES.filter((m) => (m.meta.release ?? 1) === 1);
}

export function listBlocksByGroup(): { group: BlockGroup; blocks: BlockModule[] }[] {
  const palette = listPaletteBlocks();
  return BLOCK_GROUPS.map((group) => ({ group, blocks: palette.filter((m) => m.meta.group === group) })).filter(
    (g) => g.blocks.length > 0,
  );
}

/** The keys a block gives the next ones, before it has run. */
export function outputSchemaOf(block: { type: string; value?: string }): readonly OutputSchemaField[] {
  return getBlock(block.type)?.outputSchema?.(block.value ?? '') ?? PLAIN_OUTPUT_SCHEMA;
}

const ONE_OUTPUT: readonly string[] = [];

/** The named outputs of a block type, in drawing order; none for a type with one plain output. */
export function outputHandlesOf(type: string): readonly string[] {
  return getBlock(type)?.outputHandles ?? ONE_OUTPUT;
}

/** The key chord a block presses, if its type presses one. */
export function keyChordOf(block: { type: string; value: string }): KeyChord | null {
  return getBlock(block.type)?.keyChord?.(block.value) ?? null;
}

function exceptionText(e: unknown): string {
  if (e && typeof e === 'object' && 'message' in e) {
    const err = e as { name?: unknown; message?: unknown };
    return `${String(err.name ?? 'Error')}: ${String(err.message)}`;
  }
  return String(e);
}

/** Runs one block; nothing escapes as an exception. */
export async function executeBlock(block: WorkflowBlock, context: BlockExecuteContext): Promise<BlockResult> {
  return executeModule(getBlock(block.type), block, context);
}

export async function executeModule(
  mod: BlockModule | undefined,
  block: WorkflowBlock,
  context: BlockExecuteContext,
): Promise<BlockResult> {
  if (!mod) return { ok: false, error: `알 수 없는 블록 타입: ${block.type}. src/blocks/registry 를 확인하세요.` };
  try {
    return await mod.execute(block, context);
  } catch (e) {
    return { ok: false, error: exceptionText(e) };
  }
}
