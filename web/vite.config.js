import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The program embeds dist/ as exactly three files: index.html, one script and one
// style sheet. Fonts are inlined into the style sheet so the page asks no other
// server for anything.
export default defineConfig({
  plugins: [react()],
  base: '/',
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: (file) => (/\.(woff2?|ttf)$/.test(file) ? true : undefined),
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
  },
  test: {
    include: ['src/**/*.test.js'],
    environment: 'node',
  },
});
