// The spreadsheet: picked from the account's spreadsheets, or its id typed.
import { googleText as t } from '../../i18n/google';
import { storedIdLabel, type SpreadsheetItem } from './model';
import { PickOrType } from './PickOrType';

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

export function SpreadsheetPicker({ spreadsheets, loading, value, ...rest }: SpreadsheetPickerProps) {
  return (
    <PickOrType
      {...rest}
      value={value}
      options={spreadsheets.map((s) => ({ key: s.id, value: s.id, label: s.name }))}
      prompt={loading ? t('sheets.loadingSpreadsheets') : t('sheets.pickSpreadsheet')}
      storedLabel={storedIdLabel(t('sheets.storedId'), value)}
      placeholder={t('sheets.idPlaceholder')}
      testIds={{ select: 'sheets-spreadsheet', input: 'sheets-spreadsheet-id' }}
    />
  );
}
