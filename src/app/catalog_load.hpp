#pragma once
// Loading the catalog: every base table and view outside the system schemas, with
// its row count and column names.
#include <vector>

#include "app/catalog.hpp"

namespace fw::pg {
class Connection;
}

namespace fw {

extern const char* const CATALOG_STATEMENT;
extern const char* const COLUMNS_STATEMENT;

struct CatalogLists {
  std::vector<Table> tables;
  std::vector<Table> views;
};

// The catalog statement and the column statement in one round trip, then one count per
// relation, all pipelined; a count that fails gives 0 for its relation alone. Only the
// catalog statement can fail the load.
CatalogLists load_catalog(pg::Connection& client);

}  // namespace fw
