#pragma once
// A view whose pages the planner plans apart when each is read with its own LIMIT and
// OFFSET: the first as a GroupAggregate over the index, in group order, a later one as a
// HashAggregate, in hash order.
#include <cstdint>
#include <string>

#include "platform/pg/connection.hpp"

namespace fw::test {

inline constexpr const char* VIEW_PAGES_FIXTURE = R"sql(
  CREATE TABLE items (grp int, val int);
  INSERT INTO items SELECT g % 1000, g FROM generate_series(1, 20000) g;
  CREATE INDEX ON items (grp);
  ANALYZE items;
  CREATE VIEW grouped AS SELECT grp, sum(val) AS total FROM items GROUP BY grp;
)sql";
// Rows of the view "grouped" (grp 0 to 999) and the page size at which the plans differ.
inline constexpr std::uint64_t VIEW_GROUPS = 1000, VIEW_PAGE = 100;

// EXPLAIN's lines for the page at `offset` read with a plain LIMIT and OFFSET.
inline std::string plain_page_plan(fw::pg::Connection& client, std::uint64_t offset) {
  const fw::pg::Result r = client.query("EXPLAIN (COSTS OFF) SELECT * FROM grouped LIMIT " +
                                    std::to_string(VIEW_PAGE) + " OFFSET " +
                                    std::to_string(offset));
  std::string text;
  for (int row = 0; row < r.row_count(); ++row) text += std::string(r.text(row, 0)) + "\n";
  return text;
}

}  // namespace fw::test
