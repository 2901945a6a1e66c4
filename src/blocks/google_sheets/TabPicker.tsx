// The tab: picked from the spreadsheet's tabs, or its name typed where there is no list.
import { googleText as t } from '../../i18n/google';
import { FIELD_CLASS } from '../ui';
import type { TabItem } from './model';

export interface TabPickerProps {
  /** Offer the list (connected, a spreadsheet chosen, and not typing the id). */
  listed: boolean;
  value: string;
  tabs: TabItem[];
  loading: boolean;
  disabled: boolean;
  onChange: (title: string) => void;
}

export function TabPicker({ listed, value, tabs, loading, disabled, onChange }: TabPickerProps) {
  if (!listed) {
    return (
      <input
        className={FIELD_CLASS}
        data-testid="sheets-sheet-name"
        placeholder={t('sheets.sheetPlaceholder')}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
      />
    );
  }
  const storedSheetMissing = !!value.trim() && !tabs.some((tab) => tab.title === value);
  return (
    <select
      className={FIELD_CLASS}
      data-testid="sheets-tab"
      value={value}
      disabled={disabled}
      onChange={(e) => {
        const title = e.target.value;
        if (title) onChange(title);
      }}
    >
      <option value="">{loading ? t('sheets.loadingTabs') : t('sheets.pickTab')}</option>
      {storedSheetMissing && <option value={value}>{value}</option>}
      {tabs.map((tab) => (
        <option key={`${tab.sheetId}-${tab.title}`} value={tab.title}>
          {tab.title}
        </option>
      ))}
    </select>
  );
}
