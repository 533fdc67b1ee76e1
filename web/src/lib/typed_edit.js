// What a key did to the text area's text, told from its input event and the selection
// before and after it, so that typing into a long text need not read the whole value
// back: { start, end, text } says that [start, end) of the old text became `text`.
// null when the event does not say it for sure (the value must be read then).
//
// `type` and `data` are the event's inputType and data, `composing` its isComposing;
// `before` and `after` are [selectionStart, selectionEnd] around the edit.
export function typedEdit(type, data, composing, before, after) {
  if (composing || !before) return null;
  const [start, end] = before;
  const [caret, caretEnd] = after;
  if (caret !== caretEnd) return null;
  const inserted = (text) => (caret === start + text.length ? { start, end, text } : null);
  switch (type) {
    case 'insertText':
      return typeof data === 'string' && data !== '' ? inserted(data) : null;
    case 'insertLineBreak':
    case 'insertParagraph':
      return inserted('\n');
    case 'deleteContentBackward':
      // a collapsed caret takes back what lies between where it was and where it is
      if (start === end) return caret < start ? { start: caret, end: start, text: '' } : null;
      return caret === start ? { start, end, text: '' } : null;
    case 'deleteContentForward':
      // how much a collapsed caret takes forward (a cluster) only the value says
      return start !== end && caret === start ? { start, end, text: '' } : null;
    default:
      return null;
  }
}
