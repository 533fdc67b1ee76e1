import { KEYWORD_SET } from './sql_keywords.js';

export const TOKEN_COLORS = {
  string: '#86efac',
  comment: '#52525b',
  keyword: '#7dd3fc',
  word: '#d4d4d8',
  number: '#fbbf24',
  operator: '#6ee7b7',
  punctuation: '#71717a',
  other: '#d4d4d8',
};

const isLetter = (c) => (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c === '_';
const isDigit = (c) => c >= '0' && c <= '9';
const OPERATORS = '=<>!|';
const PUNCTUATION = '(),;';

// Where the token starting at `i` ends (exclusive) and what kind it is.
function scanToken(text, i) {
  const c = text[i];
  const next = text[i + 1];
  const n = text.length;
  if (c === "'") {
    let j = i + 1;
    while (j < n) {
      if (text[j] === "'") {
        if (text[j + 1] === "'") { j += 2; continue; }
        return { end: j + 1, kind: 'string' };
      }
      j += 1;
    }
    return { end: n, kind: 'string' };
  }
  if (c === '-' && next === '-') {
    // A line comment stops at its line feed; the next line is code again.
    const lf = text.indexOf('\n', i + 2);
    return { end: lf < 0 ? n : lf, kind: 'comment' };
  }
  if (c === '/' && next === '*') {
    const close = text.indexOf('*/', i + 2);
    return { end: close < 0 ? n : close + 2, kind: 'comment' };
  }
  if (isLetter(c)) {
    let j = i + 1;
    while (j < n && (isLetter(text[j]) || isDigit(text[j]))) j += 1;
    const word = text.slice(i, j);
    return { end: j, kind: KEYWORD_SET.has(word.toUpperCase()) ? 'keyword' : 'word' };
  }
  if (isDigit(c)) {
    let j = i + 1;
    while (j < n && (isDigit(text[j]) || text[j] === '.')) j += 1;
    return { end: j, kind: 'number' };
  }
  if (OPERATORS.includes(c)) {
    const pair = next === '=' || (c === '|' && next === '|');
    return { end: i + (pair ? 2 : 1), kind: 'operator' };
  }
  if (PUNCTUATION.includes(c)) return { end: i + 1, kind: 'punctuation' };
  // One UTF-16 unit at a time is enough here: the spans are joined back unchanged.
  return { end: i + 1, kind: 'other' };
}

// The editor text as coloured spans; joined, their texts give the text back.
export function sqlHighlight(text) {
  const spans = [];
  let i = 0;
  while (i < text.length) {
    const { end, kind } = scanToken(text, i);
    spans.push({ text: text.slice(i, end), kind, color: TOKEN_COLORS[kind] });
    i = end;
  }
  return spans;
}
