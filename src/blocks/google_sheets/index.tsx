import { Table2 } from 'lucide-react';
import { fetchGoogleAuthStatus } from '../../lib/googleAuth';
import { onFirstUse } from '../../lib/loadOnUse';
import { schemaRow as row } from '../../lib/stepSchemas';
import { createParsedBlockModule } from '../factory';
import { invokeOrFail } from '../../lib/invoke';
import type { BlockResult, ParsedFieldsProps } from '../types';
import {
  buildSheetsArgs,
  DEFAULT_SHEETS_PARAMS,
  NOT_CONNECTED_TEXT,
  parseGoogleSheetsParams,
  serializeGoogleSheetsParams,
  validateSheets,
  type GoogleSheetsParams,
} from './model';

export { OP_LABELS } from './model';

// The editor loads when a Sheets block is first opened.
const Fields = onFirstUse<ParsedFieldsProps<GoogleSheetsParams>>(() => import('./fields'));

export default createParsedBlockModule<GoogleSheetsParams>({
  meta: {
    type: 'google_sheets',
    label: 'Google Sheets',
    hint: 'API로 행·범위 읽기/쓰기',
    en: { label: 'Google Sheets', hint: 'Read and write rows and ranges' },
    defaultTitle: 'Sheets 작업',
    group: 'data',
    release: 2,
  },
  icon: Table2,
  defaultParams: DEFAULT_SHEETS_PARAMS,
  parse: parseGoogleSheetsParams,
  serialize: serializeGoogleSheetsParams,
  Fields,
  outputSchema: () => [row('ok', 'boolean'), row('op', 'string'), row('result', 'unknown', 'API 결과')],
  validate: validateSheets,
  async execute(p, _block, context): Promise<BlockResult> {
    const status = await fetchGoogleAuthStatus();
    if (!status?.connected) return { ok: false, error: NOT_CONNECTED_TEXT };
    const built = buildSheetsArgs(p, !!context.stepContext);
    if (!built.ok) return built;
    return invokeOrFail('google_sheets_execute', built.args);
  },
});
