// A value picked from a list where there is one, typed where there is none (not connected, or the
// user chose to type the id).
import { FIELD_CLASS } from '../../fields/ui';

export interface PickOrTypeOption {
  key: string;
  value: string;
  label: string;
}

export interface PickOrTypeProps {
  listed: boolean;
  value: string;
  options: PickOrTypeOption[];
  /** The empty first option's text. */
  prompt: string;
  /** The stored value's option while the list does not hold it, so opening the editor never drops it. */
  storedLabel: string;
  placeholder: string;
  disabled: boolean;
  testIds: { select: string; input: string };
  onPick: (value: string) => void;
  onType: (value: string) => void;
}

export function PickOrType({ listed, value, options, prompt, storedLabel, placeholder, disabled, testIds, onPick, onType }: PickOrTypeProps) {
  if (!listed) {
    return (
      <input
        className={FIELD_CLASS}
        data-testid={testIds.input}
        placeholder={placeholder}
        value={value}
        disabled={disabled}
        onChange={(e) => onType(e.target.value)}
      />
    );
  }
  const storedMissing = !!value.trim() && !options.some((o) => o.value === value);
  return (
    <select
      className={FIELD_CLASS}
      data-testid={testIds.select}
      value={value}
      disabled={disabled}
      onChange={(e) => {
        const picked = e.target.value;
        if (picked) onPick(picked);
      }}
    >
      <option value="">{prompt}</option>
      {storedMissing && <option value={value}>{storedLabel}</option>}
      {options.map((o) => (
        <option key={o.key} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}
