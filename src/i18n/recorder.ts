// The recording panel's texts, its event labels and the recorder's log lines: Korean in every locale.
import { fixedTexts } from './index';

export const RECORDER_KO = {
  'recorder.title': '워크플로우 녹화',
  'recorder.start': '녹화 시작',
  'recorder.stop': '녹화 종료',
  'recorder.note':
    '앱 전환·키·마우스·브라우저 URL·키프레임을 구조화 이벤트로 저장합니다. 비밀번호 필드는 마스킹됩니다. 입력 모니터링 권한이 없으면 키 이벤트가 빠질 수 있습니다.',
  'recorder.waiting': '이벤트 대기 중…',
  'recorder.empty': '세션을 선택하거나 녹화를 시작하세요',
  'recorder.sessions': '저장된 세션',
  'recorder.delete': '삭제',
  'recorder.cancel': '취소',
  'recorder.label.app': '앱',
  'recorder.label.web': '웹',
  'recorder.label.typed': '입력',
  'recorder.label.masked': '[마스킹]',
  'recorder.label.key': '키',
  'recorder.label.click': '클릭',
  'recorder.label.idle': '대기',
  'recorder.label.screenshot': '스크린샷',
  'recorder.log.started': '워크플로우 녹화 시작',
  'recorder.log.stoppedEvent': '녹화 종료 · 이벤트 {count}건',
  'recorder.log.desktopOnly': '녹화는 데스크톱 앱에서만 사용할 수 있습니다.',
  'recorder.log.session': '녹화 세션 {id}',
  'recorder.log.startFailed': '녹화 시작 실패: {error}',
  'recorder.log.saved': '녹화 저장됨 ({count} events)',
  'recorder.log.stopFailed': '녹화 종료 실패: {error}',
  'recorder.log.loadFailed': '세션 로드 실패: {error}',
  'recorder.log.deleted': '녹화 세션 삭제됨',
  'recorder.log.deleteFailed': '세션 삭제 실패: {error}',
} as const;

export const recorderText = fixedTexts(RECORDER_KO);
