#pragma once
// Completion of the word at the end of the editor text: keywords, table and view keys,
// and qualified column names.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/list.hpp"

namespace fw::ui {

struct TableView;

// The run of ASCII letters, digits, "_" and "." at the end of the text (maybe empty).
std::string_view trailing_word(std::string_view text);

// Recomputes `suggestions` and `suggestion_index` from `query`.
void update_suggestions(TableView& view);

// Replaces the trailing word of `query` with the selected suggestion and closes the
// popup; does nothing without a selected suggestion.
void accept_suggestion(TableView& view);

// One popup entry " {} " per suggestion; the selected one in the accent colour, bold.
std::vector<widgets::ListItem> suggestion_items(const std::vector<std::string>& suggestions,
                                                std::optional<std::size_t> selected);
// The same for the first `count` suggestions only: all that a popup of that many rows
// shows, however long the list.
std::vector<widgets::ListItem> suggestion_items(const std::vector<std::string>& suggestions,
                                                std::optional<std::size_t> selected,
                                                std::size_t count);

}  // namespace fw::ui
