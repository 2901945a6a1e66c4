import { Plus } from 'lucide-react';
import { blockLabelFor, groupLabelFor, useLocale } from '../i18n';
import { listBlocksByGroup, type BlockGroup } from '../blocks/registry';

const GROUP_ACCENT: Record<BlockGroup, string> = {
  app: '#64d2ff',
  input: '#bf5af2',
  web: '#5ac8fa',
  data: '#ffbd2e',
  flow: '#ff9f0a',
  script: '#28c840',
};

export default function BlockLibrary({ onAdd, disabled }: { onAdd: (type: string) => void; disabled: boolean }) {
  const locale = useLocale();
  const groups = listBlocksByGroup();
  return (
    <aside className="flex w-52 shrink-0 flex-col border-l border-white/[0.06] bg-[#161618]" data-testid="block-library">
      <div className="flex h-12 shrink-0 items-center px-4 text-[11px] font-semibold uppercase tracking-[0.18em] text-white/50">Blocks</div>
      <div className="min-h-0 flex-1 overflow-y-auto px-2.5 pb-4">
        {groups.map(({ group, blocks }) => (
          <section key={group} className="mb-3" data-testid="block-group">
            <div className="mb-1 flex items-center gap-1.5 px-1.5 text-[10.5px] font-medium text-white/40">
              <span className="h-1.5 w-1.5 rounded-full" style={{ background: GROUP_ACCENT[group] ?? '#8e8e93' }} />
              {groupLabelFor(group, locale)}
            </div>
            {blocks.map((mod) => {
              const meta = blockLabelFor(mod.meta, locale);
              const Icon = mod.icon;
              return (
                <button
                  key={meta.type}
                  type="button"
                  disabled={disabled}
                  data-block-type={meta.type}
                  onClick={() => onAdd(meta.type)}
                  className="group mb-1 flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left ring-1 ring-transparent transition-colors hover:bg-white/[0.05] hover:ring-white/[0.06] disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent"
                >
                  <span
                    className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md"
                    style={{ background: `${GROUP_ACCENT[group] ?? '#8e8e93'}1f`, color: GROUP_ACCENT[group] ?? '#8e8e93' }}
                  >
                    <Icon size={14} />
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-[12px] font-medium text-[#e8e8ec]">{meta.label}</span>
                    <span className="block truncate text-[10.5px] text-white/35">{meta.hint}</span>
                  </span>
                  <Plus size={13} className="shrink-0 text-white/25 transition-colors group-hover:text-white/70" />
                </button>
              );
            })}
          </section>
        ))}
      </div>
    </aside>
  );
}
