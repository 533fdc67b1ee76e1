#pragma once
// The help overlay: the keys of the terminal UI in three boxed tables.
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "platform/widgets/table.hpp"
#include "platform/widgets/terminal.hpp"

namespace fw::ui {

struct HelpRow {
  std::string_view description;
  std::string_view key;
};

inline constexpr std::array<HelpRow, 3> HELP_NAVIGATION_ROWS = {{
    {"Show Tables - Views", "q - e"},
    {"Navigate", "↑↓"},
    {"Search Filter", "/"},
}};

inline constexpr std::array<HelpRow, 12> HELP_TABLE_VIEW_ROWS = {{
    {"View Schema - Browse - Query", "H / L / ;"},
    {"Page Up (prev page)", "u"},
    {"Page Down (next page)", "d"},
    {"Scroll Up / Down", "i / k"},
    {"Scroll Left / Right", "j / l"},
    {"Yank Cell to Clipboard", "y"},
    {"Search Table List", "/"},
    {"Run SQL Query (in Query tab)", "Ctrl+S"},
    {"Accept Autocomplete", "Tab / Enter"},
    {"Back to Browse", "Esc"},
    {"Quit", "Ctrl+Q"},
    {"Help", "?"},
}};

inline constexpr std::array<HelpRow, 2> HELP_GENERAL_ROWS = {{
    {"Quit Application", "Ctrl+Q"},
    {"Help Menu Open/Close", "?"},
}};

// The rows as a gray two-column table in a rounded blue box titled in ACCENT.
widgets::Table help_section(std::span<const HelpRow> rows, std::string_view title);

// Clears `area` and draws the overlay over it.
void draw_help(widgets::Frame& frame, const widgets::Rect& area);

}  // namespace fw::ui
