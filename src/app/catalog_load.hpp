#pragma once
// Loading the catalog: every base table and view outside the system schemas, with
// its row count and column names.
#include <cstdint>
#include <string>
#include <vector>

#include "app/catalog.hpp"

namespace pg {
class Connection;
}

namespace fw {

extern const char* const CATALOG_STATEMENT;
extern const char* const COLUMNS_STATEMENT;

struct CatalogLists {
  std::vector<Table> tables;
  std::vector<Table> views;
};

// Runs the catalog statement, then one count and one column query per relation.
// Only the catalog statement can fail the load.
CatalogLists load_catalog(pg::Connection& client);

// One relation's row count; 0 on any failure.
std::uint64_t count_rows(pg::Connection& client, const std::string& schema, const std::string& name);
// One relation's column names in ordinal order; empty on any failure.
std::vector<std::string> column_names(pg::Connection& client, const std::string& schema,
                                      const std::string& name);

}  // namespace fw
