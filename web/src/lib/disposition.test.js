import { describe, expect, test } from 'vitest';
import { dispositionFileName } from './disposition.js';

describe('dispositionFileName', () => {
  test.each([
    ['attachment; filename="public_users.csv"', 'public_users.csv'],
    ['attachment; filename=public_users.csv', 'public_users.csv'],
    ['attachment; filename="a \\"q\\" \\\\ b.sql"', 'a "q" \\ b.sql'],
    ['attachment; filename="sales_a;b.json"', 'sales_a;b.json'],
    // the UTF-8 form wins wherever it stands
    ["attachment; filename=\"caf_.csv\"; filename*=UTF-8''caf%C3%A9.csv", 'café.csv'],
    ["attachment; filename*=utf-8''x%20y.csv; filename=\"x_y.csv\"", 'x y.csv'],
    ["attachment; filename*=UTF-8''bad%E0.csv; filename=\"plain.csv\"", 'plain.csv'],
    ['attachment; FILENAME="upper.csv"', 'upper.csv'],
    ['attachment', null],
    ['', null],
    [null, null],
  ])('%j', (value, expected) => {
    expect(dispositionFileName(value)).toBe(expected);
  });
});
