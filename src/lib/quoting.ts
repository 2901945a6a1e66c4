// Quoting a text for the scripts the core runs.

/** An AppleScript string literal: backslashes doubled, then quotes escaped. */
export function appleScriptLiteral(text: string): string {
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

/** One sh word: single quotes, each quote inside closed, escaped and reopened. */
export function shellQuote(text: string): string {
  return `'${text.replace(/'/g, `'\\''`)}'`;
}
