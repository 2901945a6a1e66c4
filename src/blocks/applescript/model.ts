// The script a new AppleScript block starts with, also its editor's placeholder.
export const DEFAULT_APPLESCRIPT = 'tell application "Safari"\n  activate\nend tell';
