// The spreadsheet: picked from the account's list, or its id typed where there is no list.
import { googleText as t } from '../../i18n/google';
import { FIELD_CLASS } from '../ui';
import { storedIdLabel, type SpreadsheetItem } from './model';

export interface SpreadsheetPickerProps {
  /** Offer the list (connected, and not typing the id). */
  listed: boolean;
  value: string;
  spreadsheets: SpreadsheetItem[];
  loading: boolean;
  disabled: boolean;
  onPick: (id: string) => void;
  onType: (id: string) => void;
}

export function SpreadsheetPicker({ listed, value, spreadsheets, loading, disabled, onPick, onType }: SpreadsheetPickerProps) {
  if (!listed) {
    return (
      <input
        className={FIELD_CLASS}
        data-testid="sheets-spreadsheet-id"
        placeholder={t('sheets.idPlaceholder')}
        value={value}
        disabled={disabled}
        onChange={(e) => onType(e.target.value)}
      />
    );
  }
  // A stored id the list does not hold stays choosable, so opening the editor never loses it.
  const storedIdMissing = !!value.trim() && !spreadsheets.some((s) => s.id === value);
  return (
    <select className={FIELD_CLASS} data-testid="sheets-spreadsheet" value={value} disabled={disabled} onChange={(e) => onPick(e.target.value)}>
      <option value="">{loading ? t('sheets.loadingSpreadsheets') : t('sheets.pickSpreadsheet')}</option>
      {storedIdMissing && <option value={value}>{storedIdLabel(t('sheets.storedId'), value)}</option>}
      {spreadsheets.map((s) => (
        <option key={s.id} value={s.id}>
          {s.name}
        </option>
      ))}
    </select>
  );
}
