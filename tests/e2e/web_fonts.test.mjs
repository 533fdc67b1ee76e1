// Which fonts the browsers of the browser suites see. scripts/test runs those suites
// twice: with the system's fonts, where setup has installed the CJK and colour emoji
// faces, and with them hidden through a fontconfig file (FONTCONFIG_FILE), as on a
// machine without them. This checks that each run really is what it says.
//
//   node --test tests/e2e/web_fonts.test.mjs
//   FONTCONFIG_FILE=$PWD/tests/e2e/fonts/without_cjk_emoji.conf node --test tests/e2e/web_fonts.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { basename } from 'node:path';
import { BROWSERS, launch } from './web_browsers.mjs';

const hidden = basename(process.env.FONTCONFIG_FILE ?? '') === 'without_cjk_emoji.conf';

// A face is there when text asked of it first is laid out otherwise than in the fallback
// alone; the texts are ones each face has glyphs for (the emoji face has the digits, for
// its keycaps).
const FACES = [
  ['Noto Sans CJK JP', 'abcdefghij 日本語'],
  ['Noto Color Emoji', '0123456789'],
];

for (const kind of BROWSERS) {
  describe(`fonts seen by ${kind}`, () => {
    let browser;
    let page;

    before(async () => {
      browser = await launch(kind);
      page = await browser.newPage();
      await page.setContent('<!doctype html><html lang="en"><body></body></html>');
    });

    after(() => browser?.close());

    test(hidden ? 'the CJK and emoji faces are hidden' : 'the CJK and emoji faces are there', async (t) => {
      const seen = await page.evaluate((faces) => faces.map(([face, text]) => {
        const width = (family) => {
          const span = document.createElement('span');
          span.style.font = `40px ${family}`;
          span.textContent = text;
          document.body.append(span);
          const w = span.getBoundingClientRect().width;
          span.remove();
          return w;
        };
        return [face, width(`"${face}", monospace`), width('monospace')];
      }), FACES);
      t.diagnostic(JSON.stringify(seen));
      for (const [face, asked, fallback] of seen) {
        assert.equal(asked !== fallback, !hidden, `${face}: ${asked}px asked of it, ${fallback}px in the fallback`);
      }
    });
  });
}
