// Product flags of this build.
export const features = { aiPrompt: false, recordingAi: false } as const;
