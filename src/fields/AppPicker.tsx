import { ChevronDown, Eye, EyeOff, Star, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { InstalledApp } from '../lib/installedApp';
import { loadFavoriteApps, loadHiddenApps, saveFavoriteApps, saveHiddenApps } from '../lib/appPrefs';
import { safeInvoke } from '../lib/shellBridge';
import { avatarColour, avatarFontSize, avatarLetter, createIconLoader, groupApps } from './appPickerModel';

export interface AppPickerProps {
  value: string;
  apps: InstalledApp[];
  disabled?: boolean;
  onChange: (name: string) => void;
  onAppsUpdate?: (path: string, iconDataUrl: string) => void;
}

export function AppAvatar({ name, icon, size }: { name: string; icon?: string | null; size: number }) {
  const [broken, setBroken] = useState<string | null>(null);
  if (icon && broken !== icon)
    return (
      <img src={icon} alt="" width={size} height={size} onError={() => setBroken(icon)} className="shrink-0 rounded-[22%]" style={{ width: size, height: size }} />
    );
  return (
    <span
      className="flex shrink-0 items-center justify-center rounded-[28%] font-semibold leading-none text-[#111]"
      style={{ width: size, height: size, background: avatarColour(name), fontSize: avatarFontSize(size) }}
    >
      {avatarLetter(name)}
    </span>
  );
}

export default function AppPicker({ value, apps, disabled, onChange, onAppsUpdate }: AppPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [showHidden, setShowHidden] = useState(false);
  const [hidden, setHidden] = useState<string[]>(loadHiddenApps);
  const [starred, setStarred] = useState<string[]>(loadFavoriteApps);
  const search = useRef<HTMLInputElement>(null);
  const onIconRef = useRef(onAppsUpdate);
  onIconRef.current = onAppsUpdate;
  // Icons that arrive after the picker went away are dropped.
  const alive = useRef(false);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);

  const loader = useMemo(
    () =>
      createIconLoader({
        ask: async (path) => {
          const r = await safeInvoke<string>('get_app_icon', { path });
          return typeof r === 'string' && r ? r : null;
        },
        onIcon: (path, url) => {
          if (alive.current) onIconRef.current?.(path, url);
        },
      }),
    [],
  );
  useEffect(() => () => loader.close(), [loader]);

  const current = apps.find((a) => a.name === value);

  useEffect(() => {
    loader.askCurrent(current);
  }, [loader, current]);

  useEffect(() => {
    if (!open) return;
    loader.open(apps);
    search.current?.focus();
    return () => loader.close();
    // The queue is taken when the list opens; later app updates do not restart it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, loader]);

  const groups = useMemo(() => groupApps(apps, { hidden, starred, showHidden, query }), [apps, hidden, starred, showHidden, query]);

  const toggle = (names: string[], name: string) => (names.includes(name) ? names.filter((n) => n !== name) : [...names, name]);
  const toggleStar = (name: string) => {
    const next = toggle(starred, name);
    setStarred(next);
    saveFavoriteApps(next);
  };
  const toggleHidden = (name: string) => {
    const next = toggle(hidden, name);
    setHidden(next);
    saveHiddenApps(next);
  };

  return (
    <div className="relative w-full" data-testid="app-picker">
      <button
        type="button"
        disabled={disabled}
        onClick={() => setOpen((o) => !o)}
        className="flex h-8 w-full items-center gap-2 rounded-lg bg-[#1a1a1d] px-2.5 text-left text-xs text-[#f2f2f4] ring-1 ring-white/8 transition-colors hover:ring-white/15 disabled:opacity-50"
      >
        <AppAvatar name={value} icon={current?.iconDataUrl} size={16} />
        <span className={`min-w-0 flex-1 truncate ${value ? '' : 'text-white/40'}`}>{value || '앱 선택'}</span>
        <ChevronDown size={14} className="shrink-0 text-white/40" />
      </button>
      {open && (
        <>
          <div className="fixed inset-0 z-40" data-testid="app-picker-layer" onClick={() => setOpen(false)} />
          <div className="absolute left-0 right-0 top-9 z-50 flex max-h-[288px] flex-col overflow-hidden rounded-xl bg-[#1f1f23] shadow-2xl ring-1 ring-white/10">
            <div className="flex items-center gap-1 border-b border-white/[0.06] p-1.5">
              <input
                ref={search}
                value={query}
                onChange={(e) => setQuery(e.target.value)}
                placeholder="앱 검색…"
                className="h-7 min-w-0 flex-1 rounded-md bg-black/30 px-2 text-xs text-[#f2f2f4] outline-none placeholder:text-white/30"
              />
              <button
                type="button"
                title={showHidden ? '숨긴 앱 숨기기' : '숨긴 앱 보기'}
                onClick={() => setShowHidden((s) => !s)}
                className="rounded-md p-1.5 text-white/45 hover:bg-white/[0.06] hover:text-white"
              >
                {showHidden ? <Eye size={13} /> : <EyeOff size={13} />}
              </button>
              <button type="button" aria-label="close" onClick={() => setOpen(false)} className="rounded-md p-1.5 text-white/45 hover:bg-white/[0.06] hover:text-white">
                <X size={13} />
              </button>
            </div>
            <div className="min-h-0 flex-1 overflow-y-auto p-1" data-testid="app-picker-list">
              {groups.length === 0 ? (
                <div className="px-2 py-4 text-center text-[11.5px] text-white/35">앱이 없습니다</div>
              ) : (
                groups.map((g) => (
                  <div key={g.group} className="mb-1" data-testid="app-group" data-group={g.group}>
                    <div className="px-2 pb-0.5 pt-1.5 text-[10px] font-semibold text-white/35">{g.group}</div>
                    {g.rows.map(({ app, starred: isStarred, hidden: isHidden }) => (
                      <div
                        key={`${app.name}|${app.path}`}
                        role="option"
                        aria-selected={app.name === value}
                        data-testid="app-row"
                        onClick={() => {
                          onChange(app.name);
                          setOpen(false);
                        }}
                        className={`group flex h-8 cursor-pointer items-center gap-2 rounded-md px-2 text-xs ${
                          app.name === value ? 'bg-white/[0.09] text-[#f2f2f4]' : 'text-white/75 hover:bg-white/[0.05]'
                        } ${isHidden ? 'opacity-50' : ''}`}
                      >
                        <AppAvatar name={app.name} icon={app.iconDataUrl} size={20} />
                        <span className="min-w-0 flex-1 truncate" data-testid="app-name">{app.name}</span>
                        <button
                          type="button"
                          title="즐겨찾기"
                          data-testid="app-star"
                          onClick={(e) => {
                            e.stopPropagation();
                            toggleStar(app.name);
                          }}
                          className={`rounded p-0.5 ${isStarred ? 'text-[#ffbd2e]' : 'text-white/35 opacity-0 hover:text-white group-hover:opacity-100'}`}
                        >
                          <Star size={12} fill={isStarred ? '#ffbd2e' : 'none'} />
                        </button>
                        <button
                          type="button"
                          title={isHidden ? '숨김 해제' : '목록에서 숨기기'}
                          data-testid="app-hide"
                          onClick={(e) => {
                            e.stopPropagation();
                            toggleHidden(app.name);
                          }}
                          className="rounded p-0.5 text-white/35 opacity-0 hover:text-white group-hover:opacity-100"
                        >
                          {isHidden ? <Eye size={12} /> : <EyeOff size={12} />}
                        </button>
                      </div>
                    ))}
                  </div>
                ))
              )}
            </div>
            <div className="border-t border-white/[0.06] p-1.5">
              <input
                value={value}
                onChange={(e) => onChange(e.target.value)}
                placeholder="직접 입력…"
                className="h-7 w-full rounded-md bg-black/30 px-2 text-xs text-[#f2f2f4] outline-none placeholder:text-white/30"
              />
            </div>
          </div>
        </>
      )}
    </div>
  );
}
