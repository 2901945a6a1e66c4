import { buildHelpDocs } from '../lib/helpMarkdown';

// The documents are built into the interface at build time.
const FILES = import.meta.glob('../../docs/*.md', { eager: true, query: '?raw', import: 'default' }) as Record<string, string>;

export const HELP_DOCS = buildHelpDocs(FILES);
