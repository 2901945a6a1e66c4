import { ClipboardCheck } from 'lucide-react';
import { formatStepOutput } from '../../lib/expr';
import { errorText, safeInvoke } from '../../lib/shellBridge';
import { createTextBlockModule } from '../factory';
import { nativeShellGuard } from '../../lib/invoke';
import { schemaRow as row } from '../../lib/stepSchemas';

export const NO_IMAGE_TEXT = '클립보드에 이미지가 없습니다. 이미지를 복사한 뒤 다시 실행하세요.';

function Fields() {
  return (
    <p className="text-[10px] text-[#8e8e93]">
      {'클립보드에 이미지(PNG/TIFF 등)가 있으면 통과하고, 없으면 워크플로우를 중단합니다. 이미지를 먼저 복사한 뒤 이 워크플로우를 실행하세요.'}
    </p>
  );
}

export default createTextBlockModule({
  meta: {
    type: 'clipboard_image_check',
    label: '클립보드 이미지 검사',
    hint: '이미지가 있을 때만 계속',
    en: { label: 'Clipboard image check', hint: 'Go on only with an image' },
    defaultTitle: '클립보드에 이미지 있나?',
    defaultValue: '',
    group: 'data',
    release: 2,
  },
  icon: ClipboardCheck,
  Fields,
  outputSchema: () => [row('ok', 'boolean'), row('kind', 'string')],
  async execute() {
    const refused = await nativeShellGuard();
    if (refused) return refused;
    let has: unknown;
    try {
      has = await safeInvoke('clipboard_has_image');
    } catch (e) {
      return { ok: false, error: errorText(e) };
    }
    return has === true ? { ok: true, output: formatStepOutput({ ok: true, kind: 'image' }) } : { ok: false, error: NO_IMAGE_TEXT };
  },
});
