import { expect, test } from 'vitest';
import { typedEdit } from './typed_edit.js';

// [what, inputType, data, selection before, selection after, the edit or null]
test.each([
  ['a character typed', 'insertText', 'x', [3, 3], [4, 4], { start: 3, end: 3, text: 'x' }],
  ['a character typed over a selection', 'insertText', 'x', [2, 5], [3, 3], { start: 2, end: 5, text: 'x' }],
  ['an emoji typed (two code units)', 'insertText', '😀', [0, 0], [2, 2], { start: 0, end: 0, text: '😀' }],
  ['Enter', 'insertLineBreak', null, [4, 4], [5, 5], { start: 4, end: 4, text: '\n' }],
  ['Backspace', 'deleteContentBackward', null, [4, 4], [3, 3], { start: 3, end: 4, text: '' }],
  ['Backspace over an emoji', 'deleteContentBackward', null, [4, 4], [2, 2], { start: 2, end: 4, text: '' }],
  ['Backspace over a selection', 'deleteContentBackward', null, [1, 4], [1, 1], { start: 1, end: 4, text: '' }],
  ['Delete over a selection', 'deleteContentForward', null, [1, 4], [1, 1], { start: 1, end: 4, text: '' }],
  ['Delete at a collapsed caret (its length unknown)', 'deleteContentForward', null, [1, 1], [1, 1], null],
  ['Backspace at the start', 'deleteContentBackward', null, [0, 0], [0, 0], null],
  ['a caret that went elsewhere', 'insertText', 'x', [3, 3], [9, 9], null],
  ['a selection left after the edit', 'insertText', 'x', [3, 3], [3, 4], null],
  ['a paste', 'insertFromPaste', 'ab', [0, 0], [2, 2], null],
  ['an undo', 'historyUndo', null, [0, 0], [2, 2], null],
  ['a word deleted', 'deleteWordBackward', null, [5, 5], [0, 0], null],
  ['an input event without its beforeinput', 'insertText', 'x', null, [1, 1], null],
])('%s', (_, type, data, before, after, edit) => {
  expect(typedEdit(type, data, false, before, after)).toEqual(edit);
});

test('an input method composing its text is read back, not told', () => {
  expect(typedEdit('insertCompositionText', 'か', true, [0, 0], [1, 1])).toBeNull();
  expect(typedEdit('insertText', 'x', true, [0, 0], [1, 1])).toBeNull();
});
