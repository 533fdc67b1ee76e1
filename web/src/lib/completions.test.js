import { describe, expect, test } from 'vitest';
import { acceptCompletion, suggestCompletions } from './completions.js';
import { SQL_KEYWORDS } from './sql_keywords.js';

const tableNames = ['public.users', 'public.orders', 'sales.orders'];
const viewNames = ['public.order_totals'];
const columns = [
  { name: 'public.users', columns: ['id', 'name', 'created_at'] },
  { name: 'public.orders', columns: ['id', 'user_id', 'ordered_at'] },
  { name: 'sales.orders', columns: ['id', 'Order_no'] },
];

describe('suggestCompletions', () => {
  test.each([
    ['', []],
    ['SELECT ', []],
    ['x;', []],
    ['sel', ['SELECT']],
    ['select * fr', ['FROM']],
    ['SELECT (ex', ['EXISTS', 'EXPLAIN']],
    // keywords first, then tables, views, and columns of every table
    ['or', ['OR', 'ORDER', 'public.orders.ordered_at', 'sales.orders.Order_no']],
    ['ORDERE', ['public.orders.ordered_at']],
    ['public.ord', ['public.orders', 'public.order_totals']],
    // a token holding the table's name finds the table, none of its columns
    ['sales.o', ['sales.orders']],
    ['sales.orders', ['sales.orders']],
    ['ID', ['public.users.id', 'public.orders.id', 'sales.orders.id']],
    ['us', ['public.orders.user_id']],
    ['x.us', []],
    ['upse', []],
  ])('%j', (text, expected) => {
    expect(suggestCompletions(text, tableNames, viewNames, columns)).toEqual(expected);
  });

  test('the token is the word before the caret, not the end of the text', () => {
    const text = 'SELECT id, sel FROM public.or';
    expect(suggestCompletions(text, tableNames, viewNames, columns, 'SELECT id, sel'.length)).toEqual(['SELECT']);
    expect(suggestCompletions(text, tableNames, viewNames, columns, 'SELECT id,'.length)).toEqual([]);
    expect(suggestCompletions(text, tableNames, viewNames, columns)).toEqual(['public.orders', 'public.order_totals']);
  });

  test('the token matches tables by their upper-case form', () => {
    expect(suggestCompletions('PUBLIC.U', tableNames, [], [])).toEqual(['public.users']);
  });

  test('a column text already offered is not offered again', () => {
    // table "b.zc" of schema "zc" reads like the column zc of table zc.b
    const dup = [{ name: 'zc.b', columns: ['zc', 'zc', 'zcc'] }];
    expect(suggestCompletions('zc', ['zc.b.zc'], [], dup)).toEqual(['zc.b.zc', 'zc.b.zcc']);
  });

  test('at most 20 entries, keywords in table order', () => {
    const many = Array.from({ length: 30 }, (_, i) => `s.t${i}`);
    const list = suggestCompletions('s', many, [], []);
    const keywords = SQL_KEYWORDS.filter((k) => k.startsWith('S'));
    expect(list).toHaveLength(20);
    expect(list.slice(0, keywords.length)).toEqual(keywords);
    expect(list[keywords.length]).toBe('s.t0');
  });
});

describe('acceptCompletion', () => {
  const list = ['SELECT', 'SET', 'public.users'];
  test.each([
    ['sel', [], 0, undefined, null],
    ['sel', list, 0, undefined, 'SELECT'],
    ['se', list, 1, undefined, 'SET'],
    ['se', list, -1, undefined, 'SELECT'],
    ['SELECT * FROM pub', list, 0, 'public.users', 'SELECT * FROM public.users'],
    ['SELECT * FROM public.us', list, 2, undefined, 'SELECT * FROM public.users'],
    ['x = f(ab_1.c', list, 0, undefined, 'x = f(SELECT'],
    ['a ', list, 1, undefined, 'a SET'],
  ])('%j with selection %i, caret at the end', (text, completions, selected, clicked, expected) => {
    const accepted = acceptCompletion(text, completions, selected, clicked);
    const chosen = clicked ?? completions[Math.max(selected, 0)] ?? '';
    expect(accepted).toEqual(expected === null ? null : { text: expected, start: expected.length - chosen.length, caret: expected.length });
  });

  // "|" marks the caret before and after
  test.each([
    ['SELECT id, se| FROM public.emp', 'SET', 'SELECT id, SET| FROM public.emp'],
    ['SELECT id, pub|lic FROM t', 'public.users', 'SELECT id, public.users|lic FROM t'],
    ['|SELECT', 'SET', 'SET|SELECT'],
    ['a,| b', 'SET', 'a,SET| b'],
    ['x.s|\nFROM y', 'SELECT', 'SELECT|\nFROM y'],
  ])('%j accepting %j', (marked, chosen, expected) => {
    const caret = marked.indexOf('|');
    const accepted = acceptCompletion(marked.replace('|', ''), [chosen], 0, undefined, caret);
    const caretAfter = expected.indexOf('|');
    expect(accepted).toEqual({ text: expected.replace('|', ''), start: caretAfter - chosen.length, caret: caretAfter });
  });
});
