// One rule for an end-to-end test that cannot run here (no program, no test server):
// on a developer's machine it skips with the reason; under CI, where everything the
// tests need is installed, the same skip is a failure.
export const inCi = !['', '0', 'false', 'no'].includes((process.env.CI ?? '').toLowerCase());

// The `skip` option of node:test: false when `ready`, else the reason (outside CI);
// under CI it throws, which fails the whole file.
export function skipUnless(ready, reason) {
  if (ready) return false;
  if (inCi) throw new Error(`under CI this skip is a failure: ${reason}`);
  return reason;
}
