#pragma once
// Reading a catalog table row by row: the rows are handed on as they arrive, so a large
// read never holds them all (an export writes its file as the rows come).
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

// A column of a read as the server's catalog describes it when the read starts.
struct TableColumn {
  std::string name;
  bool identity = false;   // GENERATED ... AS IDENTITY
  bool generated = false;  // GENERATED ALWAYS AS (...): computed by the server, never given
  unsigned int type = 0;   // the type's OID; for a domain, the type it is based on
};

// Whether a read takes the generated columns. A file meant to be loaded back leaves them
// out, as COPY does: the server computes them again and refuses values for them.
enum class GeneratedColumns { Kept, LeftOut };

// Receives the rows of one read in order.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before the first row, also when no row comes: the columns read, in order.
  virtual void columns(const std::vector<TableColumn>& columns) = 0;
  // One cell per column, converted as `row_to_cells` does; the sink may take the cells.
  virtual void row(std::vector<CellValue>& cells) = 0;
};

// What a catalog relation is: a page of a view is read otherwise than a page of a table.
enum class RelationKind { Table, View };

// The statement that reads the relation: "SELECT * FROM {}" with LIMIT and OFFSET for a
// page; a view's page takes them from the view's rows planned as for a whole read.
std::string table_read_statement(const Table& table, RelationKind kind,
                                 std::optional<RowRange> page);
// The same with the given columns in place of *.
std::string table_read_statement(const Table& table, RelationKind kind,
                                 std::optional<RowRange> page,
                                 const std::vector<TableColumn>& columns);

}  // namespace fw
