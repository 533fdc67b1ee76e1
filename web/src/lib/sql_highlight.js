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

// What a line starts inside: ordinary code, a string, a block comment, or a
// dollar-quoted body, which is named by its delimiter ("$$", "$fn$"). A line comment
// ends at its line feed, so it never reaches the next line.
export const CODE = 'code';
export const IN_STRING = 'string';
export const IN_COMMENT = 'comment';

const isLetter = (c) => (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c === '_';
const isDigit = (c) => c >= '0' && c <= '9';
const OPERATORS = '=<>!|';
const PUNCTUATION = '(),;';
// PostgreSQL's dollar-quote opener: an empty tag or one shaped like a name.
const DOLLAR_OPENER = /\$(?:[A-Za-z_][A-Za-z0-9_]*)?\$/y;

// Where the string that is open at `from` ends: just after its closing quote (a
// doubled quote does not close it), or -1 when it runs past the line.
function stringEnd(line, from) {
  for (let j = line.indexOf("'", from); j >= 0; j = line.indexOf("'", j + 2)) {
    if (line[j + 1] !== "'") return j + 1;
  }
  return -1;
}

const closedAt = (line, from, closer) => {
  const at = line.indexOf(closer, from);
  return at < 0 ? -1 : at + closer.length;
};

// The token that starts at `i` in code: { end, kind, open } where `open` is the state
// the line ends in when the token runs to its end unclosed.
function codeToken(line, i) {
  const c = line[i];
  const next = line[i + 1];
  const n = line.length;
  if (c === "'") {
    const end = stringEnd(line, i + 1);
    return end < 0 ? { end: n, kind: 'string', open: IN_STRING } : { end, kind: 'string' };
  }
  if (c === '-' && next === '-') return { end: n, kind: 'comment' };
  if (c === '/' && next === '*') {
    const end = closedAt(line, i + 2, '*/');
    return end < 0 ? { end: n, kind: 'comment', open: IN_COMMENT } : { end, kind: 'comment' };
  }
  if (c === '$' && !(i > 0 && (isLetter(line[i - 1]) || isDigit(line[i - 1])))) {
    DOLLAR_OPENER.lastIndex = i;
    const opener = DOLLAR_OPENER.exec(line);
    if (opener) {
      const end = closedAt(line, DOLLAR_OPENER.lastIndex, opener[0]);
      return end < 0 ? { end: n, kind: 'string', open: opener[0] } : { end, kind: 'string' };
    }
  }
  if (isLetter(c)) {
    let j = i + 1;
    while (j < n && (isLetter(line[j]) || isDigit(line[j]))) j += 1;
    return { end: j, kind: KEYWORD_SET.has(line.slice(i, j).toUpperCase()) ? 'keyword' : 'word' };
  }
  if (isDigit(c)) {
    let j = i + 1;
    while (j < n && (isDigit(line[j]) || line[j] === '.')) j += 1;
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

// Where the part of a line that continues what an earlier line opened ends, or -1
// when it takes the whole line.
const continuationEnd = (line, state) => (state === IN_STRING
  ? stringEnd(line, 0) : closedAt(line, 0, state === IN_COMMENT ? '*/' : state));

// Only these can open something that outlives its token; everything else in code is
// skipped over when only the state at the end of the line is wanted.
const OPENERS = /['$]|--|\/\*/g;

// The state the line after this one starts in.
export function lineEndState(line, state) {
  let i = 0;
  if (state !== CODE) {
    i = continuationEnd(line, state);
    if (i < 0) return state;
  }
  for (;;) {
    OPENERS.lastIndex = i;
    const found = OPENERS.exec(line);
    if (!found) return CODE;
    const token = codeToken(line, found.index);
    if (token.open) return token.open;
    i = token.end;
  }
}

// One line that starts in `state` as coloured spans, whose texts joined give the line back.
export function highlightLine(line, state) {
  const spans = [];
  const push = (from, to, kind) => spans.push({ text: line.slice(from, to), kind, color: TOKEN_COLORS[kind] });
  let i = 0;
  if (state !== CODE) {
    const end = continuationEnd(line, state);
    i = end < 0 ? line.length : end;
    if (i > 0) push(0, i, state === IN_COMMENT ? 'comment' : 'string');
  }
  while (i < line.length) {
    const { end, kind } = codeToken(line, i);
    push(i, end, kind);
    i = end;
  }
  return spans;
}
