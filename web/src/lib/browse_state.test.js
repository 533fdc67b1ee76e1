import { describe, expect, test } from 'vitest';
import { BROWSE_IDLE, browseReducer } from './browse_state.js';

const run = (...actions) => actions.reduce(browseReducer, BROWSE_IDLE);
const start = (seq, name, page = 0) => ({ type: 'start', seq, schema: 'public', name, page });
const page = (rows) => ({ columns: ['x'], rows, total: rows.length });

describe('browseReducer', () => {
  test.each([
    ['a load under way shows no rows of the table before',
      [start(1, 'customers'), { type: 'loaded', seq: 1, data: page([['c']]) }, start(2, 'dup')],
      { name: 'dup', data: null, error: '', loading: true }],
    ['a failed load keeps its table and its error, and no rows',
      [start(1, 'customers'), { type: 'loaded', seq: 1, data: page([['c']]) }, start(2, 'dup'),
        { type: 'failed', seq: 2, error: 'db error' }],
      { name: 'dup', data: null, error: 'db error', loading: false }],
    ['a slower reply of an earlier load is dropped',
      [start(1, 'customers'), start(2, 'dup'), { type: 'loaded', seq: 2, data: page([['d']]) },
        { type: 'loaded', seq: 1, data: page([['c']]) }],
      { name: 'dup', data: page([['d']]), loading: false }],
    ['an earlier load failing late does not hide the newer page',
      [start(1, 'customers'), start(2, 'customers', 1), { type: 'loaded', seq: 2, data: page([['p1']]) },
        { type: 'failed', seq: 1, error: 'late' }],
      { page: 1, data: page([['p1']]), error: '' }],
    ['a reply still awaited keeps the newer load under way',
      [start(1, 'customers'), start(2, 'dup'), { type: 'failed', seq: 1, error: 'late' }],
      { name: 'dup', loading: true, error: '' }],
    ['an error without text still reads as a failure',
      [start(1, 'dup'), { type: 'failed', seq: 1, error: '' }],
      { error: 'Loading failed', loading: false }],
  ])('%s', (_, actions, expected) => {
    expect(run(...actions)).toMatchObject(expected);
  });
});
