#pragma once
#include "ui/table_view/table_view.hpp"

namespace fw::ui {

// Everything the terminal UI keeps between frames.
struct UiState {
  TableView table_view;
  bool show_help = false;
};

}  // namespace fw::ui
