import { afterEach, describe, expect, test, vi } from 'vitest';
import { copyGrid } from './copy_grid.js';

const grid = { columns: ['a'], rows: [['1']] };

function stubClipboard(writeText) {
  vi.stubGlobal('window', { isSecureContext: true });
  vi.stubGlobal('navigator', { clipboard: { writeText } });
}

describe('copyGrid', () => {
  afterEach(() => vi.unstubAllGlobals());

  test.each([
    ['tsv', 'a\n1'],
    ['json', '[\n  {\n    "a": "1"\n  }\n]'],
  ])('%s: writes the text, then shows the toast', async (kind, text) => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    const showToast = vi.fn();
    stubClipboard(writeText);
    await copyGrid(grid, kind, showToast);
    expect(writeText).toHaveBeenCalledWith(text);
    expect(showToast).toHaveBeenCalledWith('Copied to clipboard');
  });

  test('a refused write shows no toast', async () => {
    const showToast = vi.fn();
    stubClipboard(vi.fn().mockRejectedValue(new Error('denied')));
    await copyGrid(grid, 'tsv', showToast);
    expect(showToast).not.toHaveBeenCalled();
  });
});
