/*
 * Builds the database and the server that every ApiTest route test shares. SETUP seeds tables
 * shaped for the export, paging and download-name tests. SetUpTestSuite creates the scratch
 * database from SETUP and starts the server on it. It then changes `growing` and `dropped`, so the
 * server's loaded catalog no longer matches the database. TearDownTestSuite undoes both, in
 * reverse order.
 */
#include "fixture.hpp"

namespace fw::test {

std::unique_ptr<ScratchDatabase> ApiTest::db_;
std::unique_ptr<ApiServer> ApiTest::server_;

namespace {

// Rows come back in insertion order: every table is filled once and never updated.
constexpr const char* SETUP = R"sql(
CREATE TABLE users (id int PRIMARY KEY, name text);
INSERT INTO users VALUES (1, 'ada'), (2, 'bob');
CREATE VIEW user_names AS SELECT name FROM users;
CREATE TABLE rows500 (n int);
INSERT INTO rows500 SELECT g FROM generate_series(1, 500) g;
CREATE TABLE rows501 (n int);
INSERT INTO rows501 SELECT g FROM generate_series(1, 501) g;
CREATE TABLE rows6000 (n int);
INSERT INTO rows6000 SELECT g FROM generate_series(1, 6000) g;
CREATE TABLE empty (a int, b text);
CREATE TABLE nocols ();
CREATE TABLE growing (n int);
CREATE TABLE dropped (n int);
CREATE TABLE ba (b text, a text);
INSERT INTO ba VALUES ('B', 'A');
CREATE SCHEMA "odd schema";
CREATE TABLE "odd schema"."a/b?c#d%e f é" (x int);
INSERT INTO "odd schema"."a/b?c#d%e f é" VALUES (7);
CREATE TABLE "quo""te" ("co""l" text, "x,y" text);
INSERT INTO "quo""te" VALUES ('it''s', 'v');
CREATE TABLE U&"line\000Abreak" (v text);
CREATE TABLE cells (id int, t text, b bytea, num numeric);
INSERT INTO cells VALUES
  (1, 'plain', NULL, 1.5),
  (2, 'has,comma', '\x00ff', NULL),
  (3, 'has "quote"', NULL, NULL),
  (4, E'line\nfeed', NULL, NULL),
  (5, E'cr\ronly', NULL, NULL),
  (6, 'null', NULL, NULL),
  (7, NULL, NULL, NULL),
  (8, 'it''s', NULL, NULL),
  (9, '', NULL, NULL),
  (10, 'NULL', NULL, NULL),
  (11, ' spaced ', NULL, NULL),
  (12, 'ünï', NULL, NULL);
)sql";

}  // namespace

void ApiTest::SetUpTestSuite() {
  // With no test database, db_ and server_ stay null.
  if (test_db() == nullptr) return;
  db_ = std::make_unique<ScratchDatabase>(API_DB, SETUP);
  // The server starts after the seed, so its catalog load sees every seeded table and its row
  // counts.
  server_ = std::make_unique<ApiServer>(test_config(API_DB));
  // Changes after the catalog load, which the cached counts do not see.
  admin_sql("INSERT INTO growing VALUES (1), (2), (3); DROP TABLE dropped;", API_DB);
}

void ApiTest::TearDownTestSuite() {
  // The server goes first, so it is stopped before the database it reads is dropped.
  server_.reset();
  db_.reset();
}

}  // namespace fw::test
