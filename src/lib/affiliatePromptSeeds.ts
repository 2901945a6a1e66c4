// The four documents the prompt library starts with: three prompts for an affiliate content routine
// (research, draft, platform variants) and a guide for tone and disclosure.

export interface SeedPrompt {
  id: string;
  title: string;
  content: string;
}

const RESEARCH = `# 제휴 · 트렌드 리서치

아래는 앞 단계에서 추출한 웹 페이지 본문입니다.

---
{{ $json.text || $json.html || $raw }}
---

이 본문에서 독자가 **반복해서 드러내는 욕구·걱정·불만**을 찾아 주세요.

- 키워드 5~10개를 고릅니다. 본문에 근거가 있는 것만 고르고, 추측하지 않습니다.
- 키워드마다 콘텐츠로 풀어낼 **구체적인 각도**를 한 문장으로 적습니다.
- 키워드마다 퍼널 단계(awareness, consideration, decision 중 하나)를 정합니다.

답은 아래 형식의 JSON만 출력하세요. 설명이나 코드 블록 표시는 붙이지 않습니다.

\`{"keywords":[{"keyword":"...","angle":"...","stage":"awareness"}]}\`
`;

const DRAFT = `# 제휴 · 콘텐츠 초안

아래는 리서치 단계의 결과입니다.

---
{{ $json.text || $raw }}
---

가장 설득력 있는 각도 하나를 골라 제휴 콘텐츠 한 편을 써 주세요.

- 광고처럼 들리지 않게, 직접 써 본 사람이 이야기하듯 자연스럽게 씁니다.
- 과장된 효과나 확인되지 않은 수치는 쓰지 않습니다.
- 본문 첫머리에 제휴 고지 문구를 한 줄 넣습니다.
- 제휴 링크 자리에는 \`[제휴 링크]\` 를 그대로 둡니다.

답은 아래 형식의 JSON만 출력하세요.

\`{"title":"...","body":"..."}\`
`;

const OSMU = `# 제휴 · OSMU 플랫폼 변형

아래는 검토를 마친 원고입니다.

---
{{ $json.text || $json.body || $raw }}
---

이 원고를 세 플랫폼에 맞게 다시 써 주세요.

1. 블로그: 소제목이 있는 긴 글
2. 스레드: 짧은 문단 여러 개, 첫 문장에 핵심
3. 인스타그램: 캡션과 해시태그 5개 이내

- 사실, 수치, 링크, 제휴 고지 문구는 **바꾸지 않습니다**.
- 플랫폼마다 말투만 바꿉니다.

답은 아래 형식의 JSON만 출력하세요.

\`{"body_blog":"...","body_threads":"...","body_instagram":"..."}\`
`;

const DISCLOSURE = `# 제휴 · 고지·톤 가이드

AI 블록에 불러와 쓰기보다는 작성자가 참고하는 문서입니다.

## 톤

- 직접 써 본 사람의 말투로, 과장 없이 씁니다.
- "최고", "무조건", "100%" 같은 단정적인 표현은 피합니다.
- 단점이나 맞지 않는 사람도 한 줄은 적습니다.

## 제휴 고지

- 모든 게시물 본문 **첫머리**에 고지 문구를 넣습니다.
- 기본 문구: 이 포스팅은 제휴 마케팅 활동의 일환으로, 구매 시 일정액의 수수료를 제공받을 수 있습니다.
- 이미지 위주의 게시물은 첫 이미지나 캡션 첫 줄에도 넣습니다.

## 게시 루틴

1. 리서치 → 초안 → 플랫폼 변형 순서로 프롬프트를 씁니다.
2. 사람이 본문과 고지 문구를 확인한 뒤에만 승인합니다.
3. 승인된 글만 정해진 시간에 하나씩 게시합니다.
4. 게시 결과와 실패 사유를 기록합니다.
`;

export const AFFILIATE_PROMPT_SEEDS: readonly SeedPrompt[] = [
  { id: 'seed_affiliate_research', title: '제휴 · 트렌드 리서치', content: RESEARCH },
  { id: 'seed_affiliate_draft', title: '제휴 · 콘텐츠 초안', content: DRAFT },
  { id: 'seed_affiliate_osmu', title: '제휴 · OSMU 플랫폼 변형', content: OSMU },
  { id: 'seed_affiliate_disclosure', title: '제휴 · 고지·톤 가이드', content: DISCLOSURE },
];
