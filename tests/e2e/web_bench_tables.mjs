// Tables for the web client's benchmarks.

// `rows` customers in seven columns of ordinary data: numbers, names, e-mail addresses
// (every seventh null), cities, dates, booleans.
export const customersTable = (rows) => `
CREATE TABLE public.customers AS
SELECT g AS id, 'Customer ' || g AS name,
       CASE WHEN g % 7 = 0 THEN NULL ELSE 'customer' || g || '@example.com' END AS email,
       (ARRAY['Lisbon', 'Oslo', 'Kyoto', 'Lima', 'Cork', 'Tartu'])[1 + g % 6] AS city,
       to_char(date '2024-01-01' + (g % 700), 'YYYY-MM-DD') AS signed_up,
       g % 11 = 0 AS vip, (g * 37) % 1000 AS points
FROM generate_series(1, ${rows}) AS g;
`;
