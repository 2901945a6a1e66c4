// Every block type the interface knows. A block folder `blocks/<type>/index.ts(x)` exports its
// module (default export or a named one) and is picked up here as it lands.
import type { WorkflowBlock } from '../lib/workflowGraph';
import { BLOCK_GROUPS, BLOCK_TYPES, type BlockExecuteContext, type BlockGroup, type BlockModule, type BlockResult } from './types';

export { BLOCK_GROUPS };

function isModule(v: unknown): v is BlockModule {
  const m = v as BlockModule | null;
  return !!m && typeof m === 'object' && !!m.meta && typeof m.meta.type === 'string' && typeof m.execute === 'function';
}

function collect(found: Record<string, Record<string, unknown>>): BlockModule[] {
  const byType = new Map<string, BlockModule>();
  for (const exports of Object.values(found)) {
    const mods = [exports.default, ...Object.entries(exports).filter(([k]) => k !== 'default').map(([, v]) => v)];
    for (const m of mods) if (isModule(m) && !byType.has(m.meta.type)) byType.set(m.meta.type, m);
  }
  return BLOCK_TYPES.map((t) => byType.get(t)).filter((m): m is BlockModule => !!m);
}

export const MODULES: readonly BlockModule[] = collect(
  import.meta.glob<Record<string, unknown>>(['./*/index.ts', './*/index.tsx'], { eager: true }),
);

const BY_TYPE = new Map(MODULES.map((m) => [m.meta.type as string, m] as const));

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
