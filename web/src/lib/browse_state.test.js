import { describe, expect, test } from 'vitest';
import { BROWSE_IDLE, browseReducer } from './browse_state.js';

const run = (...actions) => actions.reduce(browseReducer, BROWSE_IDLE);
const start = (seq, name, page = 0, schema = 'public') => ({ type: 'start', seq, schema, name, page });
const loaded = (seq, data) => ({ type: 'loaded', seq, data });
const page = (rows) => ({ columns: ['x'], rows, total: rows.length });

describe('browseReducer', () => {
  test.each([
    ['a load of another table under way shows no rows of the table before',
      [start(1, 'customers'), loaded(1, page([['c']])), start(2, 'dup')],
      { name: 'dup', data: null, error: '', loading: true }],
    ['a table of the same name in another schema is another table',
      [start(1, 'customers'), loaded(1, page([['c']])), start(2, 'customers', 0, 'sales')],
      { schema: 'sales', data: null, loading: true }],
    ['a page turn keeps the shown page and its index until the next page arrives',
      [start(1, 'customers'), loaded(1, page([['p0']])), start(2, 'customers', 1)],
      { name: 'customers', page: 0, wanted: 1, data: page([['p0']]), loading: true }],
    ['the next page, once arrived, is shown with its index',
      [start(1, 'customers'), loaded(1, page([['p0']])), start(2, 'customers', 1), loaded(2, page([['p1']]))],
      { page: 1, data: page([['p1']]), loading: false }],
    ['a failed page turn keeps the page before with its index, and says why',
      [start(1, 'customers'), loaded(1, page([['p0']])), start(2, 'customers', 1),
        { type: 'failed', seq: 2, error: 'db error' }],
      { page: 0, data: page([['p0']]), error: 'db error', loading: false }],
    ['a failed load of another table keeps its table and its error, and no rows',
      [start(1, 'customers'), loaded(1, page([['c']])), start(2, 'dup'),
        { type: 'failed', seq: 2, error: 'db error' }],
      { name: 'dup', data: null, error: 'db error', loading: false }],
    ['a slower reply of an earlier load is dropped',
      [start(1, 'customers'), start(2, 'dup'), loaded(2, page([['d']])), loaded(1, page([['c']]))],
      { name: 'dup', data: page([['d']]), loading: false }],
    ['a slower reply of an earlier page is dropped, the newest page stays',
      [start(1, 'customers'), loaded(1, page([['p0']])), start(2, 'customers', 1), start(3, 'customers', 2),
        loaded(3, page([['p2']])), loaded(2, page([['p1']]))],
      { page: 2, data: page([['p2']]), loading: false }],
    ['an earlier load failing late does not hide the newer page',
      [start(1, 'customers'), start(2, 'customers', 1), loaded(2, page([['p1']])),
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
