// What the step-data panel shows for one block: its upstream steps and the chip expression of every node.
//
// Every chip must resolve at run time to the value it shows, so the forms follow the engine's context:
// $json is the primary parent only (the source of the last edge into the block), byTitle is used only for a
// title that no other block of the workflow carries (byTitle holds every step of the run, first wins), a
// block without incoming edges gets no $json chips at all, and a bare array output is offered as $json[i],
// exactly as parseStepOutput gives it.
import { getAncestorBlocks, parentIds, sortBlocksByPosition, type WorkflowBlock, type WorkflowEdge } from './workflowGraph';
import { parseStepOutput } from './expr';
import { buildChipExpression, buildOutputTree, schemaToTree, type OutputSchemaField, type OutputTreeNode } from './stepSchemas';

export interface ChipNode {
  path: string;
  label: string;
  type: string;
  preview: string;
  source: 'output' | 'schema';
  /** null for the "… +N more" lines, which are text, not chips */
  expr: string | null;
  children: ChipNode[];
}

export interface StepCard {
  block: WorkflowBlock;
  isDirectParent: boolean;
  isPrimary: boolean;
  tag: '$json' | 'byTitle';
  state: 'ok' | 'schema';
  /** the byTitle accessor shown above the chips when the chips use that form */
  titleHint: string | null;
  nodes: ChipNode[];
}

export type StepDataModel =
  | { status: 'noActive' }
  | { status: 'noUpstream' }
  | { status: 'ok'; primaryId: string | null; directParentIds: string[]; cards: StepCard[] };

function hasOutput(b: WorkflowBlock): boolean {
  return typeof b.lastOutput === 'string' && b.lastOutput.trim() !== '';
}

function withExpr(nodes: readonly OutputTreeNode[], expr: (path: string) => string): ChipNode[] {
  return nodes.map((n) => ({
    path: n.path,
    label: n.label,
    type: n.type,
    preview: n.preview,
    source: n.source,
    expr: n.label.startsWith('…') ? null : expr(n.path),
    children: withExpr(n.children ?? [], expr),
  }));
}

/** The keys a block that has not run yet is expected to give (its type knows them). */
export type OutputSchemaOf = (block: WorkflowBlock) => readonly OutputSchemaField[];

export function buildStepDataModel(
  blocks: readonly WorkflowBlock[],
  edges: readonly WorkflowEdge[],
  activeId: string | null,
  outputSchemaOf: OutputSchemaOf,
): StepDataModel {
  const index = activeId == null ? -1 : blocks.findIndex((b) => b.id === activeId);
  if (index < 0) return { status: 'noActive' };
  const list = blocks as WorkflowBlock[];
  const edgeList = edges as WorkflowEdge[];
  const byId = new Map(list.map((b) => [b.id, b] as const));

  const parentOrder = parentIds(edgeList, activeId!).filter((id) => byId.has(id));
  const direct: WorkflowBlock[] = sortBlocksByPosition([...new Set(parentOrder)].map((id) => byId.get(id)!));
  const primary: WorkflowBlock | undefined = parentOrder.length ? byId.get(parentOrder[parentOrder.length - 1]) : undefined;

  let upstream = getAncestorBlocks(edgeList, list, activeId!);
  if (upstream.length === 0 && index > 0) {
    // A block without incoming edges runs in the first pass, after the other such blocks above or left of
    // it, and its $json is whichever of them finished last: only their steps and byTitle forms are sure.
    const roots = sortBlocksByPosition(list.filter((b) => !edgeList.some((e) => e.target === b.id)));
    upstream = roots.slice(0, roots.findIndex((b) => b.id === activeId)).reverse();
  }
  if (upstream.length === 0) return { status: 'noUpstream' };

  const titleCounts = new Map<string, number>();
  for (const b of list) {
    const t = (b.title ?? '').trim();
    if (t) titleCounts.set(t, (titleCounts.get(t) ?? 0) + 1);
  }
  const directIds = new Set(direct.map((b) => b.id));

  const cards = upstream.map((b): StepCard => {
    const isPrimary = b.id === primary?.id;
    const title = (b.title ?? '').trim();
    const preferTitle = !isPrimary && title !== '' && titleCounts.get(title) === 1;
    const expr = (path: string) => buildChipExpression(b.id, path, isPrimary, { title, preferTitle });
    const tree = hasOutput(b) ? buildOutputTree(parseStepOutput(b.lastOutput!)) : schemaToTree(outputSchemaOf(b));
    return {
      block: b,
      isDirectParent: directIds.has(b.id),
      isPrimary,
      tag: directIds.has(b.id) ? '$json' : 'byTitle',
      state: hasOutput(b) ? 'ok' : 'schema',
      titleHint: preferTitle ? `byTitle[${JSON.stringify(title)}].json…` : null,
      nodes: withExpr(tree, expr),
    };
  });
  return { status: 'ok', primaryId: primary?.id ?? null, directParentIds: direct.map((b) => b.id), cards };
}
