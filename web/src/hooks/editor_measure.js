// Measurements of the editor that only the browser can make, taken when the layout is
// already up to date (on mount, on resize, on scroll) or for a handful of lines.

export const LINE_PX = 18; // 12px text with a line height of 1.5
export const PAD_PX = 10;

// Width of the text column of the text area and the advance of one character.
export function textMetrics(area, measureBox) {
  const width = area.clientWidth - 2 * PAD_PX;
  measureBox.style.width = 'auto';
  measureBox.replaceChildren(document.createElement('span'));
  const probe = measureBox.firstChild;
  probe.textContent = 'M'.repeat(64);
  const charWidth = probe.getBoundingClientRect().width / 64;
  measureBox.replaceChildren();
  return { width, charWidth };
}

// Rows of each line as the text area wraps it: the lines laid out at its width in a
// hidden box with the same text style.
export function measureRows(measureBox, lines, width) {
  if (!measureBox) return lines.map(() => 1);
  measureBox.style.width = `${width}px`;
  // the boxes stay, emptied, for the next lines: Chromium ends a run of typing (one step
  // of the text area's undo) whenever an element or a text leaves the page
  while (measureBox.children.length < lines.length) {
    const div = document.createElement('div');
    div.append('');
    measureBox.append(div);
  }
  const boxes = [...measureBox.children].slice(0, lines.length);
  lines.forEach((line, i) => { boxes[i].firstChild.nodeValue = line; });
  const rows = boxes.map((div) => Math.max(1, Math.round(div.getBoundingClientRect().height / LINE_PX)));
  for (const div of boxes) div.firstChild.nodeValue = '';
  return rows;
}

const clips = (el) => getComputedStyle(el).overflowY !== 'visible';

// The part of the text column (in pixels from the first row) that can be seen: the
// text area inside whatever boxes around it clip it, and the window. `ownClip` says
// whether the text area scrolls its own text (it does after the user made it shorter).
export function visibleBand(area, ownClip) {
  const box = area.getBoundingClientRect();
  let top = 0;
  let bottom = window.innerHeight;
  for (let el = area.parentElement; el && el !== document.body; el = el.parentElement) {
    if (clips(el)) {
      const r = el.getBoundingClientRect();
      top = Math.max(top, r.top);
      bottom = Math.min(bottom, r.bottom);
    }
  }
  const inner = box.top + area.clientTop;
  if (ownClip) {
    top = Math.max(top, inner);
    bottom = Math.min(bottom, inner + area.clientHeight);
  }
  const origin = inner + PAD_PX - area.scrollTop;
  return { top: top - origin, bottom: Math.max(top, bottom) - origin };
}

// Scrolls the text area (when it scrolls its own text) and whatever scrolls around it so
// that the row `top` pixels below the top of its text, padding included, can be seen.
export function revealRow(area, top) {
  if (area.scrollHeight > area.clientHeight + 1) {
    if (top < area.scrollTop) area.scrollTop = top;
    else if (top + LINE_PX > area.scrollTop + area.clientHeight) area.scrollTop = top + LINE_PX - area.clientHeight;
  }
  const marker = document.createElement('div');
  Object.assign(marker.style, {
    position: 'absolute', left: '0', width: '1px', height: `${LINE_PX}px`, visibility: 'hidden', pointerEvents: 'none',
    top: `${area.offsetTop + area.clientTop + top - area.scrollTop}px`,
  });
  area.parentElement.append(marker);
  marker.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  marker.remove();
}
