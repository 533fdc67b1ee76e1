#pragma once
// Reading a catalog table row by row: the rows are handed on as they arrive, so a large
// read never holds them all (an export builds its file as the rows come).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/catalog.hpp"
#include "app/cell_value.hpp"

namespace fw {

// One page of a table: LIMIT and OFFSET of the read.
struct RowRange {
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};

// Receives the rows of one read in order.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before the first row, with the names taken from it; not called without rows.
  virtual void columns(const std::vector<std::string>& names) = 0;
  // One cell per column, converted as `row_to_cells` does; the sink may take the cells.
  virtual void row(std::vector<CellValue>& cells) = 0;
};

// The statement that reads the table: "SELECT * FROM {}" with LIMIT and OFFSET for a page.
std::string table_read_statement(const Table& table, std::optional<RowRange> page);

}  // namespace fw
