// The script block's value and the command that runs it: "runtime:python3;code:<Base64>".
import { decodeBase64Utf8, encodeBase64Utf8, isBlank, readPieces } from '../../lib/blockParams';

export interface ScriptParams {
  runtime: 'python3' | 'bash';
  code: string;
}

const KEYS = ['runtime', 'code'];

export function parseScriptParams(value: string): ScriptParams {
  if (isBlank(value)) return { runtime: 'python3', code: 'print("hello")\n' };
  const m = readPieces(value, ';', 'first', KEYS);
  return { runtime: m.get('runtime') === 'bash' ? 'bash' : 'python3', code: decodeBase64Utf8(m.get('code') ?? '') };
}

export function serializeScriptParams(p: ScriptParams): string {
  return `runtime:${p.runtime};code:${encodeBase64Utf8(p.code)}`;
}

/** The code travels only as Base64, so it never needs shell quoting; bash's exit status is passed on. */
export function buildScriptCommand(runtime: string, code: string): string {
  const b = encodeBase64Utf8(code);
  if (runtime === 'bash') {
    return `python3 -c "import base64,subprocess,sys; c=base64.b64decode('${b}').decode(); raise SystemExit(subprocess.call(['bash','-c',c]))"`;
  }
  return `python3 -c "import base64; exec(base64.b64decode('${b}').decode())"`;
}
