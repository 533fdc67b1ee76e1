/*
 * Builds the text each copy kind takes from the view's Browse page, grid cursor and catalog, and
 * hands it to the view's clipboard. copy_text chooses the text per kind. copy_selection and
 * yank_cell skip a missing clipboard, and copy_selection also skips empty text. Both send their
 * text through put_on_clipboard, which rethrows a clipboard error as AppError carrying its kind,
 * backend and message. Menu labels come from COPY_KIND_LABELS indexed by the kind's value, so the
 * enum order and the label order must stay in step.
 */
#include "ui/table_view/copy_actions.hpp"

#include <fmt/format.h>

#include "app/app_error.hpp"
#include "ui/table_view/loads.hpp"

namespace fw::ui {
namespace {

// The trailing return covers a value outside the listed enumerators.
std::string_view kind_name(clipboard::Error::Kind kind) {
  switch (kind) {
    case clipboard::Error::Kind::ConnectionLost: return "ConnectionLost";
    case clipboard::Error::Kind::Refused: return "Refused";
    case clipboard::Error::Kind::Timeout: return "Timeout";
    case clipboard::Error::Kind::CommandFailed: return "CommandFailed";
    case clipboard::Error::Kind::Unknown: return "Unknown";
  }
  return "Unknown";
}

void put_on_clipboard(const TableView& view, std::string_view text) {
  try {
    view.clipboard->set_text(text);
  } catch (const clipboard::Error& e) {
    // The doubled braces print literal braces, giving a detail like "Clipboard { kind: Timeout,
    // backend: ..., message: ... }".
    throw AppError::wrap(e.what(), fmt::format("Clipboard {{ kind: {}, backend: {}, message: {} }}",
                                               kind_name(e.kind()), view.clipboard->backend_name(),
                                               debug_quoted(e.what())));
  }
}

// Cells are joined as displayed, so a tab or line feed inside a value stays in the copied text.
std::string join_tsv(const std::vector<CellValue>& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += '\t';
    out += row[i].display_text();
  }
  return out;
}

std::string header_line(const TableView& view) {
  std::string out;
  for (std::size_t i = 0; i < view.browse.columns.size(); ++i) {
    if (i > 0) out += '\t';
    out += view.browse.columns[i];
  }
  return out;
}

std::string all_rows(const TableView& view) {
  std::string out;
  for (std::size_t i = 0; i < view.browse.rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += join_tsv(view.browse.rows[i]);
  }
  return out;
}

// The cell under the cursor; column 0 (row numbers) stands for the first cell.
const CellValue* cursor_cell(const TableView& view) {
  const auto& g = view.browse.grid;
  // Both cursor indices must be set and the row must exist on the loaded page; otherwise there is
  // no cell.
  if (!g.selected || !g.selected_column || *g.selected >= view.browse.rows.size()) return nullptr;
  const auto& row = view.browse.rows[*g.selected];
  // Grid column 0 is the row-number column, so grid column k is cell k - 1. Example:
  // selected_column 3 gives cell 2, and 0 gives cell 0.
  std::size_t cell = *g.selected_column > 0 ? *g.selected_column - 1 : 0;
  return cell < row.size() ? &row[cell] : nullptr;
}

}  // namespace

std::string_view copy_kind_label(CopyKind kind) {
  auto i = static_cast<std::size_t>(kind);
  // A value past the end of the label table gets an empty label.
  return i < COPY_KIND_LABELS.size() ? COPY_KIND_LABELS[i] : std::string_view{};
}

std::span<const std::string_view> copy_menu_labels(RightTab tab) {
  std::span<const std::string_view> all(COPY_KIND_LABELS);
  // The Schema tab lists all six kinds; every other tab gets the first five, without the CREATE
  // statement.
  return tab == RightTab::Schema ? all : all.first(5);
}

std::string cell_text(const CellValue& cell) { return std::string(cell.display_text()); }

std::vector<std::string> rows_to_tsv(const std::vector<std::vector<CellValue>>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(join_tsv(row));
  return out;
}

std::string copy_text(const TableView& view, CopyKind kind, const Catalog& catalog) {
  const auto& g = view.browse.grid;
  // cursor needs both indices to be set; row_in_page also needs the row to exist on the loaded
  // page.
  const bool cursor = g.selected && g.selected_column;
  const bool row_in_page = cursor && *g.selected < view.browse.rows.size();
  switch (kind) {
    case CopyKind::Value: {
      const CellValue* cell = cursor_cell(view);
      return cell != nullptr ? cell_text(*cell) : std::string{};
    }
    case CopyKind::Row:
      return row_in_page ? join_tsv(view.browse.rows[*g.selected]) : std::string{};
    case CopyKind::RowWithHeaders:
      if (!cursor) return {};
      // With a cursor whose row is off the page, the text is still the header line and a line
      // feed, followed by an empty row.
      return header_line(view) + "\n" +
             (row_in_page ? join_tsv(view.browse.rows[*g.selected]) : "");
    case CopyKind::AllResults: return all_rows(view);
    case CopyKind::AllResultsWithHeaders: return header_line(view) + "\n" + all_rows(view);
    case CopyKind::CreateStatement: {
      const std::string* key = view.active_list().selected_key();
      if (key == nullptr) return {};
      // The key of the highlighted list entry is looked up among views or tables according to the
      // tab; a key with no table copies nothing.
      const Table* t = find_table_by_key(view.nav.views_tab ? catalog.views : catalog.tables, *key);
      return t != nullptr ? t->sql : std::string{};
    }
  }
  return {};
}

void copy_selection(const TableView& view, CopyKind kind, const Catalog& catalog) {
  std::string text = copy_text(view, kind, catalog);
  // Empty text never reaches the clipboard here, whereas yank_cell copies a cell even when its
  // text is empty.
  if (text.empty() || !view.clipboard) return;
  put_on_clipboard(view, text);
}

void yank_cell(const TableView& view) {
  const CellValue* cell = cursor_cell(view);
  if (cell == nullptr || !view.clipboard) return;
  put_on_clipboard(view, cell->display_text());
}

}  // namespace fw::ui
