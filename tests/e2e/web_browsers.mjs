// The same browser tests in Debian's chromium and firefox-esr. puppeteer-core drives
// both stock builds (chromium over CDP, Firefox over WebDriver BiDi) with one page API,
// so a test written once runs in each.
//
//   for (const kind of BROWSERS) describe(kind, () => {
//     let session;
//     before(async () => { session = await openSession(kind, { pg, database, fixture }); });
//     after(() => session?.close());
//     ... const { page, pageErrors } = await openBrowserPage(session); ...
//   });
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { webSession } from './web_support.mjs';

export const BROWSERS = ['chromium', 'firefox'];

// puppeteer-core is installed with the web client's tools.
function webRequire() {
  for (let dir = dirname(fileURLToPath(import.meta.url)); dir !== dirname(dir); dir = dirname(dir)) {
    const candidate = join(dir, 'web', 'package.json');
    if (existsSync(join(dir, 'web', 'node_modules', 'puppeteer-core'))) return createRequire(candidate);
  }
  throw new Error('puppeteer-core not found: run npm ci in web/');
}
const puppeteer = webRequire()('puppeteer-core');

// Firefox's own calls home would wait on this machine's closed network.
const FIREFOX_QUIET = {
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.update.enabled': false,
  'media.gmp-manager.updateEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'toolkit.telemetry.enabled': false,
};

export function launch(kind) {
  if (kind === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, protocolTimeout: 60000,
      extraPrefsFirefox: FIREFOX_QUIET,
    });
  }
  return puppeteer.launch({
    browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true, protocolTimeout: 60000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A scratch database, `fernwhistle --ui` on it and one browser of `kind`.
export function openSession(kind, setup) {
  return webSession(setup, () => launch(kind), { kind });
}

// A page of its own (a fresh browser context) loaded from the session's server, with the
// page's script errors in `pageErrors`; `close` drops the context.
export async function openBrowserPage(session, { viewport = { width: 1400, height: 900 } } = {}) {
  const context = await session.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.setViewport(viewport);
    await page.goto(session.server.base, { waitUntil: 'load' });
    return { page, pageErrors, close: () => context.close() };
  } catch (e) {
    await context.close();
    throw e;
  }
}
