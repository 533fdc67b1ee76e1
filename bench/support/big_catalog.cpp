/*
 * Builds an in-memory catalog of `relations` relations named table_0 upward: relations with r % 4
 * == 0 go in schema sales, the rest in public, and those with r % 20 == 19 are filed as views.
 */
#include "big_catalog.hpp"

#include <string>

namespace bench {

fw::Catalog big_catalog(int relations) {
  static const char* const SHARED[] = {"id", "name", "created_at", "updated_at", "status", "code"};
  static const char* const STEMS[] = {"amount", "customer_id", "order_id", "price", "quantity",
                                      "total",  "note",        "email",    "city",  "country"};
  fw::Catalog catalog;
  catalog.host = "localhost";
  catalog.database = "bench";
  for (int r = 0; r < relations; ++r) {
    fw::Table t;
    t.schema = r % 4 == 0 ? "sales" : "public";
    t.name = "table_" + std::to_string(r);
    // Row counts are spread but repeatable, e.g. r = 3000 gives 111000 % 100000 = 11000.
    t.row_count = static_cast<std::uint64_t>(r) * 37 % 100000;
    // Column counts cycle from 5 to 20: relation 15 has 20, relation 16 has 5 again.
    const int columns = 5 + r % 16;
    for (int c = 0; c < columns; ++c) {
      // The first six columns take the shared names; later ones take a stem rotated by relation,
      // e.g. r = 3, c = 7 gives STEMS[0] plus "_7", amount_7.
      t.columns.push_back(c < 6 ? std::string(SHARED[c])
                                : std::string(STEMS[(c + r) % 10]) + "_" + std::to_string(c));
    }
    (r % 20 == 19 ? catalog.views : catalog.tables).push_back(std::move(t));
  }
  return catalog;
}

}  // namespace bench
