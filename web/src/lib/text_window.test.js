import { describe, expect, test } from 'vitest';
import { EXTRA_LINES, REACH_LINES, windowAtSelection, windowFor } from './text_window.js';

const LINES = 5000;
const at = (line) => ({ first: line, last: line });
const view = (first, end) => ({ first, end });

describe('windowFor', () => {
  test.each([
    ['the top', view(0, 150), at(10), { first: 0, end: 150 + EXTRA_LINES, parked: false }],
    ['the middle', view(2000, 2150), at(2100), { first: 2000 - EXTRA_LINES, end: 2150 + EXTRA_LINES, parked: false }],
    ['the end', view(4900, 5000), at(4999), { first: 4900 - EXTRA_LINES, end: LINES, parked: false }],
    // a caret scrolled away from but still near the view is held with it
    ['a caret below the view', view(1000, 1150), at(1400), { first: 1000 - EXTRA_LINES, end: 1403, parked: false }],
    // one far away is not: the text area holds what is seen
    ['a caret far above', view(3000, 3150), at(100), { first: 3000 - EXTRA_LINES, end: 3150 + EXTRA_LINES, parked: true }],
    ['everything selected', view(2000, 2150), { first: 0, last: LINES - 1 }, { first: 0, end: LINES, parked: false }],
  ])('a view at %s', (_, v, sel, expected) => {
    expect(windowFor({ lines: LINES, view: v, sel })).toEqual(expected);
  });

  test('a short text is held whole', () => {
    expect(windowFor({ lines: 40, view: view(0, 40), sel: at(39) })).toEqual({ first: 0, end: 40, parked: false });
  });

  test('the window stays while the view moves within half its margin, and moves beyond', () => {
    const current = windowFor({ lines: LINES, view: view(2000, 2150), sel: at(2100) });
    const nudged = windowFor({ lines: LINES, view: view(2000 + EXTRA_LINES / 2 - 1, 2150 + EXTRA_LINES / 2 - 1), sel: at(2100), current });
    expect(nudged).toEqual(current);
    const moved = windowFor({ lines: LINES, view: view(2000 + EXTRA_LINES, 2150 + EXTRA_LINES), sel: at(2100), current });
    expect(moved.end).toBe(2150 + 2 * EXTRA_LINES);
  });

  test('the whole text, held while all of it was selected, is let go once the selection is a caret', () => {
    const all = windowFor({ lines: LINES, view: view(2000, 2150), sel: { first: 0, last: LINES - 1 } });
    const after = windowFor({ lines: LINES, view: view(2000, 2150), sel: at(2100), current: all });
    expect(after).toEqual({ first: 2000 - EXTRA_LINES, end: 2150 + EXTRA_LINES, parked: false });
  });

  test('a window of a text since made shorter is not kept', () => {
    const current = { first: 4000, end: LINES };
    expect(windowFor({ lines: 100, view: view(0, 100), sel: at(50), current })).toEqual({ first: 0, end: 100, parked: false });
  });

  test('the lines next to the selection are held for keys that reach over a line end', () => {
    const win = windowFor({ lines: LINES, view: view(1000, 1150), sel: at(1000 - EXTRA_LINES - 1) });
    expect(win.first).toBe(1000 - EXTRA_LINES - 3);
  });

  test('the window at the selection holds it however far from the view it is', () => {
    expect(windowAtSelection(LINES, at(REACH_LINES * 5))).toEqual({
      first: REACH_LINES * 5 - EXTRA_LINES, end: REACH_LINES * 5 + 1 + EXTRA_LINES, parked: false,
    });
  });
});
