export const FIELD_CLASS =
  'w-full h-8 px-2.5 rounded-lg text-xs bg-[#1a1a1d] ring-1 ring-white/8 text-[#f2f2f4] focus:outline-none focus:ring-white/20 disabled:opacity-50';
export const TEXTAREA_CLASS = FIELD_CLASS.replace('h-8', 'py-2 font-mono resize-y');
