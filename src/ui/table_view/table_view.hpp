#pragma once
// The table view's state: navigation lists, Browse grid, editor, autocomplete, copy
// menu and mode flags. Key handling changes it, loads fill it, drawing shows it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalog.hpp"
#include "app/cell_value.hpp"
#include "platform/clipboard/clipboard.hpp"
#include "platform/term/keys.hpp"
#include "platform/widgets/list.hpp"
#include "platform/widgets/scrollbar.hpp"
#include "platform/widgets/table.hpp"

namespace fw {
class App;
}

namespace fw::ui {

class CompletionIndex;

inline constexpr std::size_t PAGE_SIZE = 500;

// One navigation list: a cursor over parallel keys and labels.
struct NavList {
  std::optional<std::size_t> selected;
  std::size_t offset = 0;
  std::vector<std::string> keys;
  std::vector<std::string> labels;  // empty, or as long as keys

  void set_items(std::vector<std::string> new_keys, std::vector<std::string> new_labels);
  // The key at `selected`, when that is set and inside the list.
  const std::string* selected_key() const;
};

// Moves of a list cursor: down from none gives 0 and never stops at the end (the
// drawing clamps); up from none gives the largest index, and 0 stays 0.
void select_next(std::optional<std::size_t>& selected);
void select_previous(std::optional<std::size_t>& selected);

// The Browse grid's cursor: row, column (0 is the row-number column) and first row shown.
using GridState = widgets::TableState;
// The copy menu's cursor.
using MenuState = widgets::ListState;

enum class RightTab : std::uint8_t { Browse = 0, Schema = 1, Query = 2 };

// The navigation pane: the Tables and Views lists and the search line over them.
struct NavigationState {
  NavList tables;
  NavList views;
  NavList filtered;
  std::string filter;
  bool views_tab = false;
  bool search_mode = false;
};

// The Browse tab: the shown table's rows, its page and the grid's cursor.
struct BrowseState {
  GridState grid;
  std::vector<std::string> columns;
  std::vector<std::vector<CellValue>> rows;
  std::optional<std::string> shown_table;
  widgets::ScrollbarState scrollbar;
  std::size_t page = 0;
  std::size_t page_size = PAGE_SIZE;
};

// The SQL editor: its text, the completions and the names they come from.
struct EditorState {
  std::string query;
  std::vector<std::string> suggestions;
  std::optional<std::size_t> suggestion_index;
  std::vector<std::string> table_names;
  std::vector<std::string> view_names;
  std::vector<std::pair<std::string, std::vector<std::string>>> table_columns;
  // The three lists above, prepared for completion; built again when they no longer fit.
  std::shared_ptr<const CompletionIndex> completion;
};

// The outcome of the last editor run, as the Query tab shows it.
class RunOutcome {
 public:
  std::optional<std::string> error;
  std::optional<std::string> message;
  std::size_t result_index = 0;

  const std::optional<std::vector<QueryResult>>& results() const { return results_; }
  // The column minimums of each set's grid, measured by set_results.
  const std::vector<std::vector<widgets::Constraint>>& result_widths() const {
    return result_widths_;
  }
  // Replaces the result sets (absent clears them) and measures their grids once:
  // finding the minimums reads every cell, and they cannot change after the run.
  void set_results(std::optional<std::vector<QueryResult>> sets);

 private:
  std::optional<std::vector<QueryResult>> results_;
  std::vector<std::vector<widgets::Constraint>> result_widths_;
};

struct TableView {
  NavigationState nav;
  BrowseState browse;
  EditorState editor;
  RunOutcome outcome;
  clipboard::Handle clipboard;
  MenuState copy_menu;
  bool copy_menu_open = false;
  RightTab right_tab = RightTab::Browse;

  // A new view; opens the system clipboard (left absent when that fails).
  static TableView create();
  // Fills the lists and name lists from a loaded catalog; loads nothing.
  void set_catalog(const Catalog& catalog);

  // `filtered` in search mode, else `views` on the Views tab, else `tables`.
  NavList& active_list();
  const NavList& active_list() const;

  // One key by the view's mode (copy menu, search, editor, normal). Does nothing while
  // the App holds no catalog. Throws AppError when a read or a clipboard write fails.
  void handle_key(const term::KeyEvent& key, const App& app);
  // A paste (line breaks as line feeds): in the editor all of it goes in as it is, one
  // edit with no completion accepted; in the search line the text up to its first line
  // break. Elsewhere it does nothing: pasted text is no list of commands.
  void handle_paste(std::string_view text);
  // Runs the editor text; the outcome goes to results, error or message. Never throws
  // AppError: a failed run is kept in `error`.
  void run_sql(const App& app);
};

// (key, label) of a table for the navigation list: "name  count" in schema public,
// else "schema.name  count"; "?" without a count.
std::pair<std::string, std::string> nav_entry(const Table& table);
std::vector<std::string> qualified_names(const std::vector<Table>& tables);
std::vector<std::pair<std::string, std::vector<std::string>>> table_column_lists(
    const std::vector<Table>& tables);

}  // namespace fw::ui
