// What scrolls `el`: every box around it that scrolls, and the page.
function scrollers(el) {
  const boxes = [];
  for (let box = el.parentElement; box; box = box.parentElement) {
    if (box.scrollHeight > box.clientHeight || box.scrollWidth > box.clientWidth) boxes.push(box);
  }
  if (document.scrollingElement && !boxes.includes(document.scrollingElement)) boxes.push(document.scrollingElement);
  return boxes.map((box) => [box, box.scrollTop, box.scrollLeft]);
}

const escapeHtml = (text) => text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

// Puts `text` in place of the text area's selection as an edit of the browser's own,
// one step of its undo. Chromium inserts a text of many lines line by line (seconds for
// a long script), and markup of it at once; Firefox takes no markup in a text area.
function edit(text) {
  if (!text) return document.execCommand('delete');
  if (text.includes('\n') && document.execCommand('insertHTML', false, escapeHtml(text))) return true;
  return document.execCommand('insertText', false, text);
}

// Replaces [start, end) of the text area's text with `text` as the user's own typing
// would, so that it is one step of the text area's undo, and leaves the caret after it.
// What is seen stays where it was. Returns whether the browser made the change as an
// edit (with its input event); when it could not, or made another text of it (markup
// has no NUL), the text is set without one.
export function replaceText(area, start, end, text) {
  if (start === end && text === '') return true;
  const old = area.value;
  const want = old.slice(0, start) + text + old.slice(end);
  const seen = scrollers(area);
  area.focus({ preventScroll: true });
  area.setSelectionRange(start, end);
  let edited = edit(text);
  if (!edited || area.value !== want) {
    edited = false;
    area.value = want;
  }
  // (Chromium leaves the caret before a line feed that ends inserted markup)
  area.setSelectionRange(start + text.length, start + text.length);
  for (const [box, top, left] of seen) {
    box.scrollTop = top;
    box.scrollLeft = left;
  }
  return edited;
}
