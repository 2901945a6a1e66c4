// The three ways a block module is made.
import type { ComponentType } from 'react';
import { resolveParamsDeep, resolveTemplatesInString } from '../lib/expr';
import type { WorkflowBlock } from '../lib/workflowGraph';
import { invokeOrFail } from '../lib/invoke';
import type { OutputSchemaField } from '../lib/stepSchemas';
import type {
  BlockExecuteContext,
  BlockFieldsProps,
  BlockIcon,
  BlockMeta,
  BlockModule,
  BlockResult,
  BlockValidation,
  ParsedFieldsProps,
} from './types';

export const VALIDATION_FAILED_TEXT = '블록 검증에 실패했습니다.';

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function validationFailure(v: BlockValidation): BlockResult | undefined {
  if (!v || v.ok === true) return undefined;
  return { ok: false, error: v.error || VALIDATION_FAILED_TEXT };
}

/** What a text block may add to its module as it is. */
type TextBlockExtras = Pick<BlockModule, 'outputSchema' | 'keyChord'>;

export interface TextBlockOptions extends TextBlockExtras {
  meta: BlockMeta;
  icon: BlockIcon;
  Fields: ComponentType<BlockFieldsProps>;
  execute: (block: WorkflowBlock, context: BlockExecuteContext) => Promise<BlockResult>;
  resolveTemplates?: boolean;
}

export function createTextBlockModule(opts: TextBlockOptions): BlockModule {
  const resolve = opts.resolveTemplates ?? true;
  return {
    meta: opts.meta,
    icon: opts.icon,
    Fields: opts.Fields,
    ...(opts.outputSchema && { outputSchema: opts.outputSchema }),
    ...(opts.keyChord && { keyChord: opts.keyChord }),
    async execute(block, context) {
      let b = block;
      const ctx = context?.stepContext;
      if (resolve && ctx && typeof block.value === 'string' && block.value.includes('{{')) {
        try {
          b = { ...block, value: resolveTemplatesInString(block.value, ctx) };
        } catch (e) {
          return { ok: false, error: messageOf(e) };
        }
      }
      return opts.execute(b, context ?? {});
    },
  };
}

export interface TextInvokeBlockOptions extends TextBlockExtras {
  meta: BlockMeta;
  icon: BlockIcon;
  Fields: ComponentType<BlockFieldsProps>;
  invokeCommand: string;
  getInvokeArgs: (block: WorkflowBlock) => Record<string, unknown>;
  validate?: (block: WorkflowBlock) => BlockValidation | Promise<BlockValidation>;
  resolveTemplates?: boolean;
}

export function createTextInvokeBlockModule(opts: TextInvokeBlockOptions): BlockModule {
  return createTextBlockModule({
    meta: opts.meta,
    icon: opts.icon,
    Fields: opts.Fields,
    resolveTemplates: opts.resolveTemplates,
    outputSchema: opts.outputSchema,
    keyChord: opts.keyChord,
    async execute(block) {
      const failed = validationFailure(await opts.validate?.(block));
      if (failed) return failed;
      return invokeOrFail(opts.invokeCommand, opts.getInvokeArgs(block));
    },
  });
}

export interface ParsedBlockOptions<P> {
  meta: Omit<BlockMeta, 'defaultValue'>;
  icon: BlockIcon;
  defaultParams: P;
  parse: (value: string) => P;
  serialize: (params: P) => string;
  Fields: ComponentType<ParsedFieldsProps<P>>;
  validate?: (params: P, block: WorkflowBlock) => BlockValidation | Promise<BlockValidation>;
  execute?: (params: P, block: WorkflowBlock, context: BlockExecuteContext) => Promise<BlockResult>;
  invokeCommand?: string;
  getInvokeArgs?: (params: P, block: WorkflowBlock) => Record<string, unknown>;
  resolveTemplates?: boolean;
  /** The keys a run gives, read from the block's parameters. */
  outputSchema?: (params: P) => OutputSchemaField[];
  outputHandles?: readonly string[];
}

export function createParsedBlockModule<P>(opts: ParsedBlockOptions<P>): BlockModule {
  const resolve = opts.resolveTemplates ?? true;
  const meta: BlockMeta = { ...opts.meta, defaultValue: opts.serialize(opts.defaultParams) };
  const Inner = opts.Fields;

  function Fields({ value, disabled, onChange, deps }: BlockFieldsProps) {
    const params = opts.parse(value);
    return <Inner params={params} disabled={disabled} deps={deps} update={(f) => onChange(opts.serialize(f(params)))} />;
  }

  const schema = opts.outputSchema;
  return {
    meta,
    icon: opts.icon,
    Fields,
    ...(schema && { outputSchema: (value: string) => schema(opts.parse(value)) }),
    ...(opts.outputHandles && { outputHandles: opts.outputHandles }),
    async execute(block, context) {
      let params = opts.parse(block.value);
      const ctx = context?.stepContext;
      // Resolved after parsing, field by field, so the separator rule applies to the template text.
      if (resolve && ctx) {
        try {
          params = resolveParamsDeep(params, ctx);
        } catch (e) {
          return { ok: false, error: messageOf(e) };
        }
      }
      const failed = validationFailure(await opts.validate?.(params, block));
      if (failed) return failed;
      if (opts.execute) return opts.execute(params, block, context ?? {});
      if (!opts.invokeCommand || !opts.getInvokeArgs) {
        return { ok: false, error: `블록 팩토리 설정이 올바르지 않습니다: ${meta.type}` };
      }
      return invokeOrFail(opts.invokeCommand, opts.getInvokeArgs(params, block));
    },
  };
}
