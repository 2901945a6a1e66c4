import { Crosshair } from 'lucide-react';

export default function CaptureOverlay({ onCancel }: { onCancel: () => void }) {
  return (
    // Above the block editor (z-50) that started the capture.
    <div className="absolute inset-0 z-[60] flex items-center justify-center bg-black/55 backdrop-blur-[2px]" data-testid="capture-overlay">
      <div className="w-72 rounded-2xl bg-[#1a1a1d] p-5 text-center shadow-2xl ring-1 ring-white/10">
        <div className="mx-auto mb-3 flex h-10 w-10 items-center justify-center rounded-full bg-[#64d2ff]/15 text-[#64d2ff]">
          <Crosshair size={18} className="animate-pulse" />
        </div>
        <div className="text-[13px] font-semibold text-[#f2f2f4]">좌표 캡처 중</div>
        <div className="mt-1 text-[11.5px] text-white/50">Command+C를 누른 채 원하는 지점을 클릭</div>
        <button type="button" onClick={onCancel} className="mt-4 h-8 rounded-lg bg-white/[0.08] px-4 text-xs font-medium text-[#f2f2f4] hover:bg-white/[0.12]">
          취소
        </button>
      </div>
    </div>
  );
}
