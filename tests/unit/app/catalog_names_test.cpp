/*
 * Checks the naming helpers and plain error messages: identifiers are double-quoted with inner
 * quotes doubled, a table label drops the schema only when it is exactly "public", connection
 * strings omit an empty password and single-quote values holding blanks or quotes, and an error's
 * debug form escapes control characters that its display form keeps.
 */
#include <gtest/gtest.h>

#include "app/app_error.hpp"
#include "app/catalog.hpp"
#include "app/client.hpp"

namespace {

TEST(QuotedTableName, DoublesInnerQuotes) {
  const struct {
    std::string schema, name, expected;
  } cases[] = {
      {"public", "users", R"("public"."users")"},
      {"my schema", "we\"ird", R"("my schema"."we""ird")"},
      {"\"", "\"\"", "\"\"\"\".\"\"\"\"\"\""},
      {"", "", R"(""."")"},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::quoted_table_name(c.schema, c.name), c.expected);
}

TEST(TableNames, KeyAndLabel) {
  fw::Table pub{"users", "public", "", std::nullopt, {}};
  fw::Table other{"users", "other", "", std::nullopt, {}};
  // The schema comparison is case-sensitive, so "Public" keeps its prefix in the label.
  fw::Table upper{"users", "Public", "", std::nullopt, {}};
  EXPECT_EQ(fw::table_key(pub), "public.users");
  EXPECT_EQ(fw::table_label(pub), "users");
  EXPECT_EQ(fw::table_label(other), "other.users");
  EXPECT_EQ(fw::table_label(upper), "Public.users");
}

TEST(ConnectionString, DefaultsAndQuoting) {
  EXPECT_EQ(fw::connection_string({"localhost", 5432, "postgres", "postgres", ""}),
            "host=localhost port=5432 dbname=postgres user=postgres");
  EXPECT_EQ(fw::connection_string({"db", 1, "my db", "o'neil", "a b\\c"}),
            R"(host=db port=1 dbname='my db' user='o\'neil' password='a b\\c')");
}

TEST(AppError, PlainMessageRenderings) {
  const auto e = fw::AppError::message("Say \"hi\"\\\n\tnow\x01");
  EXPECT_EQ(e.display_text(), "Say \"hi\"\\\n\tnow\x01");
  EXPECT_EQ(e.debug_description(), R"("Say \"hi\"\\\n\tnow\u{1}")");
}

}  // namespace
