-- A small sample database for trying fernwhistle out.
CREATE TABLE customers (
  id serial PRIMARY KEY,
  name text NOT NULL,
  email varchar(120),
  city text,
  signed_up date NOT NULL DEFAULT current_date,
  vip boolean NOT NULL DEFAULT false
);
INSERT INTO customers (name, email, city, signed_up, vip)
SELECT 'Customer ' || g,
       CASE WHEN g % 7 = 0 THEN NULL ELSE 'customer' || g || '@example.com' END,
       (ARRAY['Lisbon', 'Oslo', 'Kyoto', 'Lima', 'Cork', 'Tartu'])[1 + g % 6],
       date '2024-01-01' + (g % 700),
       g % 11 = 0
FROM generate_series(1, 1200) g;

CREATE TABLE products (
  id serial PRIMARY KEY,
  title text NOT NULL,
  price numeric(10, 2) NOT NULL,
  weight_kg real,
  attributes jsonb,
  thumbnail bytea
);
INSERT INTO products (title, price, weight_kg, attributes, thumbnail) VALUES
  ('Fern pot', 12.50, 0.8, '{"colour": "green", "sizes": ["S", "M"]}', '\x89504e470d0a1a0a'),
  ('Watering can', 19.99, 1.25, '{"colour": "copper"}', NULL),
  ('Garden gloves', 7.00, 0.2, NULL, '\xdeadbeef'),
  ('Seed tray', 3.49, 0.35, '{"cells": 24}', NULL),
  ('Trowel; steel', 9.95, 0.4, '{"note": "semicolons; and \"quotes\""}', NULL);

CREATE TABLE orders (
  id bigserial PRIMARY KEY,
  customer_id int REFERENCES customers(id),
  product_id int REFERENCES products(id),
  quantity int NOT NULL,
  ordered_at timestamptz NOT NULL,
  shipped boolean
);
INSERT INTO orders (customer_id, product_id, quantity, ordered_at, shipped)
SELECT 1 + (g * 37) % 1200, 1 + g % 5, 1 + g % 4,
       timestamptz '2025-03-01 09:00+00' + g * interval '17 minutes',
       CASE WHEN g % 5 = 0 THEN NULL ELSE g % 3 <> 0 END
FROM generate_series(1, 640) g;

CREATE VIEW order_totals AS
SELECT o.id, c.name AS customer, p.title AS product, o.quantity * p.price AS total
FROM orders o JOIN customers c ON c.id = o.customer_id JOIN products p ON p.id = o.product_id;

CREATE TABLE "odd ""quoted"" name" (id int, "note with space" text);
INSERT INTO "odd ""quoted"" name" VALUES (1, 'a name holding a space and a double quote'), (2, NULL);

CREATE SCHEMA inventory;
CREATE TABLE inventory.stock (
  product_id int,
  warehouse text,
  on_hand int,
  measured double precision
);
INSERT INTO inventory.stock VALUES
  (1, 'north', 40, 0.1), (2, 'north', 12, 1e20), (3, 'south', 0, 1.5e-5), (4, 'south', NULL, 'NaN');
CREATE VIEW inventory.low_stock AS SELECT * FROM inventory.stock WHERE on_hand < 20;
