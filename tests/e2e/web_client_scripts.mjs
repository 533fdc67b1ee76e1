// SQL scripts of a given size for the web client's editor tests and benchmark: an
// ordinary migration file (tables, indexes, inserts with quoted texts, comments and
// functions with dollar-quoted bodies), repeated and cut at a line end.
const step = (n) => `-- step ${n}: orders of region ${n % 17}
CREATE TABLE IF NOT EXISTS sales.orders_${n} (
    id bigserial PRIMARY KEY,
    customer_id integer NOT NULL REFERENCES sales.customers (id),
    placed_at timestamp DEFAULT now(),
    total numeric(12, 2) CHECK (total >= 0),
    note text
);
/* lookups by customer stay quick */
CREATE INDEX orders_${n}_customer ON sales.orders_${n} (customer_id);
INSERT INTO sales.orders_${n} (customer_id, total, note) VALUES (1, 10.50, 'first'), (2, 3.25, 'it''s late'), (3, 0, NULL);
CREATE OR REPLACE FUNCTION sales.touch_${n}() RETURNS trigger AS $$
BEGIN
    NEW.placed_at := now();
    RETURN NEW;
END;
$$ LANGUAGE plpgsql;

`;

export function migrationScript(size) {
  let text = '';
  for (let n = 1; text.length < size; n += 1) text += step(n);
  return text.slice(0, text.lastIndexOf('\n', size) + 1);
}
