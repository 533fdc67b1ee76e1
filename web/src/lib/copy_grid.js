import { copyGridText } from './grid_text.js';
import { copyToClipboard } from './clipboard.js';

export async function copyGrid(grid, kind, showToast) {
  try {
    await copyToClipboard(copyGridText(grid, kind));
  } catch {
    return; // a failed write shows nothing
  }
  showToast('Copied to clipboard');
}
