// Kept for the block editors that place it under their main field; the step-data panel does this job now.
export interface PrevOutputPickerProps {
  workflowBlocks: readonly unknown[];
  currentBlockId: string;
  disabled?: boolean;
  onInsert: (text: string) => void;
  label?: string;
}

export function PrevOutputPicker(_props: PrevOutputPickerProps) {
  return null;
}

export default PrevOutputPicker;
