// The tab: picked from the spreadsheet's tabs, or its name typed.
import { googleText as t } from '../../i18n/google';
import type { TabItem } from './model';
import { PickOrType } from './PickOrType';

export interface TabPickerProps {
  /** Offer the list (connected, a spreadsheet chosen, and not typing the id). */
  listed: boolean;
  value: string;
  tabs: TabItem[];
  loading: boolean;
  disabled: boolean;
  onChange: (title: string) => void;
}

export function TabPicker({ tabs, loading, value, onChange, ...rest }: TabPickerProps) {
  return (
    <PickOrType
      {...rest}
      value={value}
      options={tabs.map((tab) => ({ key: `${tab.sheetId}-${tab.title}`, value: tab.title, label: tab.title }))}
      prompt={loading ? t('sheets.loadingTabs') : t('sheets.pickTab')}
      storedLabel={value}
      placeholder={t('sheets.sheetPlaceholder')}
      testIds={{ select: 'sheets-tab', input: 'sheets-sheet-name' }}
      onPick={onChange}
      onType={onChange}
    />
  );
}
