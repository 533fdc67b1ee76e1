// One key on a full 500-row Browse page, from the terminal's bytes to the bytes
// written, and a full redraw after a resize, next to a widgets-only render baseline.
// Output goes to /dev/null through the real escape-sequence backend.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/app.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/block.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace {

constexpr fw::widgets::Rect SCREEN{0, 0, 200, 50};

struct Sink {
  int fd = ::open("/dev/null", O_WRONLY);
  ~Sink() { ::close(fd); }
};

struct Fixture {
  Sink sink;
  fw::widgets::AnsiBackend* backend = nullptr;
  std::unique_ptr<fw::widgets::Terminal> terminal;
  fw::App app;
  fw::ui::UiState state;

  Fixture() {
    auto b = std::make_unique<fw::widgets::AnsiBackend>(sink.fd, SCREEN);
    backend = b.get();
    terminal = std::make_unique<fw::widgets::Terminal>(std::move(b));
    fw::Catalog catalog;
    catalog.host = "localhost";
    catalog.database = "bench";
    for (int t = 0; t < 50; ++t) {
      catalog.tables.push_back(fw::Table{"table_" + std::to_string(t),
                                         "public",
                                         "",
                                         100000,
                                         {"id", "name", "email", "created_at"}});
    }
    app.catalog = catalog;
    fw::ui::TableView& v = state.table_view;
    v.set_catalog(*app.catalog);
    v.browse.shown_table = "public.table_0";
    v.browse.columns = {"id", "name", "email", "created_at"};
    for (int r = 0; r < 500; ++r) {
      const std::string n = std::to_string(r + 1);
      v.browse.rows.push_back({fw::CellValue::text(n), fw::CellValue::text("user " + n),
                               fw::CellValue::text("user" + n + "@example.com"),
                               fw::CellValue::text("2024-01-01 12:00:00")});
    }
    v.browse.grid.selected = 0;
    v.browse.grid.selected_column = 1;
    draw();
  }

  void draw() {
    terminal->draw([&](fw::widgets::Frame& f) { fw::ui::draw_ui(state, f, *app.catalog); });
  }
};

// A key as it arrives: its bytes through the decoder, then the handling and the frame.
void press(Fixture& fx, fw::term::KeyDecoder& decoder, const char* bytes) {
  decoder.feed(bytes);
  const auto event = decoder.next(false);
  fw::ui::handle_key_event(fx.state, std::get<fw::term::KeyEvent>(*event), fx.app);
  fx.draw();
}

void BM_KeyOnFullPage(benchmark::State& s) {
  Fixture fx;
  fw::term::KeyDecoder decoder;
  const std::uint64_t before = fx.backend->bytes_written();
  std::size_t keys = 0;
  for (auto _ : s) {
    // Down a row with "k", back with "i": every key moves the cursor and changes cells.
    press(fx, decoder, "k");
    press(fx, decoder, "i");
    keys += 2;
  }
  s.counters["bytes_per_key"] =
      benchmark::Counter(double(fx.backend->bytes_written() - before) / double(keys));
  s.counters["keys"] = benchmark::Counter(double(keys), benchmark::Counter::kIsRate);
  s.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_KeyOnFullPage)->Unit(benchmark::kMicrosecond);

void BM_RedrawAfterResize(benchmark::State& s) {
  Fixture fx;
  bool wide = false;
  const std::uint64_t before = fx.backend->bytes_written();
  std::size_t frames = 0;
  for (auto _ : s) {
    wide = !wide;
    fx.backend->set_fixed_size(
        fw::widgets::Rect{0, 0, static_cast<std::uint16_t>(wide ? 201 : 200), 50});
    fx.draw();
    ++frames;
  }
  s.counters["bytes_per_frame"] =
      benchmark::Counter(double(fx.backend->bytes_written() - before) / double(frames));
}
BENCHMARK(BM_RedrawAfterResize)->Unit(benchmark::kMicrosecond);

// The platform alone: a full screen of boxed text drawn from blank each time.
void BM_RenderBaseline(benchmark::State& s) {
  Sink sink;
  auto b = std::make_unique<fw::widgets::AnsiBackend>(sink.fd, SCREEN);
  fw::widgets::Terminal terminal(std::move(b));
  fw::widgets::Paragraph p;
  std::string text;
  for (int r = 0; r < 48; ++r) text += std::string(198, static_cast<char>('a' + r % 26)) + "\n";
  p.text = fw::widgets::Text(text);
  p.block = fw::widgets::Block::rounded(fw::widgets::Style{}.fg(fw::widgets::Color::BLUE));
  for (auto _ : s) {
    terminal.clear();
    terminal.draw([&](fw::widgets::Frame& f) { p.render(f.area(), f.buffer()); });
  }
}
BENCHMARK(BM_RenderBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
