// Runs beside wrk: fetches each route in turn and parses the whole reply, checking
// its exact contents. Usage: node sampler.mjs <base url> <seconds>
const [base, seconds] = process.argv.slice(2);
const deadline = Date.now() + Number(seconds) * 1000;
let checked = 0;
const faults = [];

const checks = [
  ['/api/table/public/items/data?limit=100&offset=200', {}, (r) => {
    const j = JSON.parse(r);
    return JSON.stringify(j.columns) === '["id","name","note"]' && j.total === 1000 && j.limit === 100 &&
      j.offset === 200 && j.rows.length === 100 &&
      // The writer's updates move rows, so a page holds any 100 distinct rows.
      new Set(j.rows.map((row) => row[0])).size === 100 &&
      j.rows.every((row) => row.length === 3 && row.every((c) => typeof c === 'string') &&
        row[1] === `item ${row[0]} "q" ü`);
  }],
  ['/api/query', {
    method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ sql: "select id, name from items where id <= 3 order by id; select count(*) as n from items" }),
  }, (r) => {
    const j = JSON.parse(r);
    return j.results.length === 2 && JSON.stringify(j.results[0].rows) ===
      '[["1","item 1 \\"q\\" ü"],["2","item 2 \\"q\\" ü"],["3","item 3 \\"q\\" ü"]]' &&
      JSON.stringify(j.results[1]) === '{"columns":["n"],"rows":[["1000"]]}';
  }],
  ['/', {}, (r) => r.includes('/assets/')],
];

for (let i = 0; Date.now() < deadline; i++) {
  const [path, init, ok] = checks[i % checks.length];
  try {
    const reply = await fetch(base + path, init);
    const body = await reply.text();
    if (reply.status !== 200 || !ok(body)) faults.push(`${path}: ${reply.status} ${body.slice(0, 200)}`);
  } catch (e) {
    faults.push(`${path}: ${e.message}`);
  }
  checked++;
  await new Promise((r) => setTimeout(r, 50));
}
for (const f of faults.slice(0, 5)) console.log(`sampler: bad reply ${f}`);
console.log(`SAMPLER checked=${checked} bad=${faults.length}`);
