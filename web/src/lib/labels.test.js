import { describe, expect, test } from 'vitest';
import { matchesFilter, pageRange, tableLabel } from './labels.js';

describe('labels', () => {
  test.each([
    [{ schema: 'public', name: 'users' }, 'users'],
    [{ schema: 'Public', name: 'users' }, 'Public.users'],
    [{ schema: 'sales', name: 'a/b' }, 'sales.a/b'],
  ])('label of %j', (record, label) => {
    expect(tableLabel(record)).toBe(label);
  });

  test.each([
    ['', true],
    ['USE', true],
    ['pub', true],
    ['ubl', true],
    ['sales', false],
    ['public.users', false],
  ])('filter %j', (filter, kept) => {
    expect(matchesFilter({ schema: 'public', name: 'users' }, filter)).toBe(kept);
  });

  test.each([
    [0, 500, 1200, { first: 1, last: 500 }],
    [2, 200, 1200, { first: 1001, last: 1200 }],
    [0, 0, 0, { first: 0, last: 0 }],
    // rows came back although the cached count is 0
    [0, 3, 0, { first: 0, last: 3 }],
  ])('page %i with %i rows of %i', (page, rows, total, range) => {
    expect(pageRange(page, 500, rows, total)).toEqual(range);
  });
});
