import { describe, expect, it } from 'vitest';
import { canvasKeyAction, isFieldTarget } from './canvasKeys';

const press = (key: string, o: Partial<{ meta: boolean; ctrl: boolean; inField: boolean }> = {}) => ({
  key,
  meta: false,
  ctrl: false,
  inField: false,
  ...o,
});
const state = (o: Partial<{ dialogOpen: boolean; otherDialogOpen: boolean; selectedNodes: number; selectedEdges: number }> = {}) => ({
  dialogOpen: false,
  selectedNodes: 0,
  selectedEdges: 0,
  ...o,
});

describe('canvasKeyAction', () => {
  const cases: [string, ReturnType<typeof press>, ReturnType<typeof state>, string, boolean][] = [
    ['field-origin Delete ignored', press('Delete', { inField: true }), state({ selectedNodes: 2 }), 'none', false],
    ['field-origin Escape ignored with dialog', press('Escape', { inField: true }), state({ dialogOpen: true }), 'none', false],
    ['Escape closes the dialog', press('Escape'), state({ dialogOpen: true }), 'closeDialog', false],
    ['dialog swallows other keys', press('a', { ctrl: true }), state({ dialogOpen: true }), 'none', false],
    ['dialog swallows Delete', press('Delete'), state({ dialogOpen: true, selectedNodes: 1 }), 'none', false],
    ['another dialog over the canvas keeps Delete', press('Delete'), state({ otherDialogOpen: true, selectedNodes: 1 }), 'none', false],
    ['another dialog over the canvas keeps paste', press('v', { ctrl: true }), state({ otherDialogOpen: true }), 'none', false],
    ['another dialog: its Escape is its own', press('Escape'), state({ dialogOpen: true, otherDialogOpen: true }), 'none', false],
    ['Escape without dialog does nothing', press('Escape'), state({ selectedNodes: 1 }), 'none', false],
    ['ctrl+a selects all', press('a', { ctrl: true }), state(), 'selectAll', true],
    ['meta+a selects all', press('a', { meta: true }), state(), 'selectAll', true],
    ['upper-case A is not the shortcut', press('A', { ctrl: true }), state(), 'none', false],
    ['plain a does nothing', press('a'), state(), 'none', false],
    ['mod+c with nothing selected is left to the system', press('c', { ctrl: true }), state({ selectedEdges: 1 }), 'none', false],
    ['mod+c copies the selection', press('c', { meta: true }), state({ selectedNodes: 1 }), 'copy', true],
    ['mod+v pastes, also into an empty workflow', press('v', { ctrl: true }), state(), 'paste', true],
    ['Delete removes selected edges first', press('Delete'), state({ selectedNodes: 2, selectedEdges: 1 }), 'deleteEdges', true],
    ['Backspace removes nodes when no edge is selected', press('Backspace'), state({ selectedNodes: 2 }), 'deleteNodes', true],
    ['Delete with nothing selected', press('Delete'), state(), 'none', false],
    ['Enter opens the one selected node', press('Enter'), state({ selectedNodes: 1 }), 'openDialog', true],
    ['Enter with two selected does nothing', press('Enter'), state({ selectedNodes: 2 }), 'none', false],
  ];
  it.each(cases)('%s', (_n, p, s, action, prevent) => {
    expect(canvasKeyAction(p, s)).toEqual({ action, prevent });
  });
});

describe('isFieldTarget', () => {
  const el = (matches: boolean, editable = false) => ({ closest: () => (matches ? {} : null), isContentEditable: editable });
  it.each([
    ['inside a field', el(true), true],
    ['editable element', el(false, true), true],
    ['plain element', el(false), false],
    ['window', null, false],
  ])('%s', (_n, target, expected) => expect(isFieldTarget(target)).toBe(expected));
});
