// Debian's chromium through playwright-core for the web client's tests: one browser,
// and contexts whose pages may ask nothing of any host but the ones a test allows.
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { webSession } from './web_support.mjs';

// playwright-core is installed with the web client; find it from wherever this
// file is kept in the repository.
function webRequire() {
  for (let dir = dirname(fileURLToPath(import.meta.url)); dir !== dirname(dir); dir = dirname(dir)) {
    for (const candidate of [join(dir, 'package.json'), join(dir, 'web', 'package.json')]) {
      if (existsSync(candidate) && existsSync(join(dirname(candidate), 'node_modules', 'playwright-core'))) {
        return createRequire(candidate);
      }
    }
  }
  throw new Error('playwright-core not found: run npm ci in web/');
}
const { chromium } = webRequire()('playwright-core');

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A context that aborts every request to an origin outside `allowed` (a list the
// test may add to later) and lists it in `outside`.
export async function guardedContext(browser, allowed, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, locale: 'en-US', ...options });
  const outside = [];
  const ours = (url) => allowed.some((origin) => url.href.startsWith(`${origin}/`)) || /^(data|blob):/.test(url.protocol);
  await context.route((url) => !ours(url), (route) => {
    outside.push(route.request().url());
    return route.abort();
  });
  return { context, outside };
}

// The set-up of a browser suite: a scratch database, `fernwhistle --ui` on it, chromium,
// and a page on the server.
//
//   let client;
//   before(async () => { client = await openClient({ pg, database, fixture }); });
//   after(() => client?.close());
//   ... client.page, client.pageErrors, client.outside, client.server ...
//
// `openBrowser` alone gives the server and the browser, and `openPage(session)` a context
// and page of their own on it, e.g. one per window size (close them with their `close`).
// `session.allowed` is the list of origins the pages may ask; a test may add to it.
export function openBrowser(setup) {
  return webSession(setup, (session) => {
    session.allowed.push(session.server.base);
    return launchBrowser();
  }, { allowed: [] });
}

// A guarded context on the session's browser with one page loaded from its server, the
// page's script errors gathered in `pageErrors`. `permissions` are granted to the server's
// origin; `prepare(page)` runs before the load, for listeners needed from the start.
export async function openPage(session, { viewport = { width: 1400, height: 900 }, permissions, prepare } = {}) {
  const { context, outside } = await guardedContext(session.browser, session.allowed, { viewport });
  const pageErrors = [];
  try {
    if (permissions) await context.grantPermissions(permissions, { origin: session.server.base });
    const page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    if (prepare) await prepare(page);
    await page.goto(session.server.base);
    return { context, outside, page, pageErrors, close: () => context.close() };
  } catch (e) {
    await context.close();
    throw e;
  }
}

// Both of the above; `close` ends it all.
export async function openClient(setup, pageOptions) {
  const session = await openBrowser(setup);
  try {
    return { ...session, ...await openPage(session, pageOptions), close: session.close };
  } catch (e) {
    await session.close();
    throw e;
  }
}

// Screenshots go to FW_SCREENSHOT_DIR (default: a folder under the system temp dir),
// named in the test output.
const shotDir = process.env.FW_SCREENSHOT_DIR ?? join(tmpdir(), 'fernwhistle-web-e2e');

export async function screenshot(page, name, t) {
  mkdirSync(shotDir, { recursive: true });
  const file = join(shotDir, `${name}.png`);
  await page.screenshot({ path: file });
  t.diagnostic(`screenshot: ${file}`);
}

// Holds the page's requests whose URL matches `pattern` until `release` is called,
// for a load that is slow on purpose; `release` resolves once the held replies came.
export async function holdRequests(page, pattern) {
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  const held = [];
  await page.route(pattern, (route) => {
    held.push(gate.then(() => route.continue()).then(() => route.request().response()));
  });
  return {
    held: () => held.length,
    release: async () => {
      open();
      await Promise.all(held);
      await page.unroute(pattern);
    },
  };
}
