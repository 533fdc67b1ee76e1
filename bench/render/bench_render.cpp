// A full 200x60 screen holding a 500-row grid: built, drawn, diffed and written.
// The figure is the bytes each frame sends, next to the least that frame needs (the
// text of every changed cell and a cursor move to each run of them), and next to what
// it sent before the cell after each non-ASCII cell was written at a placed cursor
// (trusting the terminal's widths): the difference is what that placement costs, shown
// also for a grid of Devanagari text, where most cells are not ASCII. Times are taken into a
// pseudo-terminal, whose cost grows with the bytes as a terminal's does, against
// writing the same bytes straight to it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/widgets/block.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/scrollbar.hpp"
#include "platform/widgets/table.hpp"
#include "platform/widgets/terminal.hpp"
#include "pty_sink.hpp"

namespace {

using namespace fw::widgets;

constexpr std::uint16_t WIDTH = 200, HEIGHT = 60;
constexpr std::size_t ROWS = 500, COLUMNS = 8;
const Color ACCENT = Color::rgb(0, 230, 118);
const Color STRIPE = Color::rgb(24, 24, 32);

struct Data {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

Data make_data(const std::string& word) {
  Data d;
  for (std::size_t c = 0; c < COLUMNS; ++c) d.names.push_back("column_" + std::to_string(c));
  for (std::size_t r = 0; r < ROWS; ++r) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < COLUMNS; ++c)
      row.push_back(word + " " + std::to_string(r * 31 + c * 7));
    d.rows.push_back(std::move(row));
  }
  return d;
}

// The grid's text: ASCII, or Devanagari (one vowel sign a word, cells of their own).
bool devanagari = false;

const Data& data() {
  static const Data ascii = make_data("value");
  static const Data hindi = make_data("किताब");
  return devanagari ? hindi : ascii;
}

// One frame as the table view draws it: an outer box, a grid with a cursor
// cell, a scrollbar and a preview line.
void draw_screen(Frame& f, TableState& cursor, char marker) {
  const Data& d = data();
  const Rect screen = f.area();
  Block outer = Block::rounded(Style{}.fg(Color::BLUE));
  outer.title(Line{Span(" bench ", Style{}.fg(ACCENT).bold()),
                   Span(std::string("│ ") + marker, Style{}.fg(Color::DARK_GRAY))},
              Alignment::Center);
  outer.render(screen.inner(1), f.buffer());

  const auto [upper, preview] =
      Layout::vertical({Constraint::fill(1), Constraint::length(3)}).split_n<2>(screen.inner(2));
  const auto [grid_area, bar_area] =
      Layout::horizontal({Constraint::fill(1), Constraint::length(1)}).split_n<2>(upper);

  Table t;
  t.header.emplace();
  t.header->style = Style{}.bold().underlined();
  t.header->cells.emplace_back("#", Style{}.fg(Color::DARK_GRAY));
  for (const auto& n : d.names) t.header->cells.emplace_back(n);
  t.rows.reserve(d.rows.size());
  for (std::size_t r = 0; r < d.rows.size(); ++r) {
    Row row;
    row.cells.reserve(COLUMNS + 1);
    row.cells.emplace_back(std::to_string(r + 1), Style{}.fg(Color::DARK_GRAY));
    for (const auto& v : d.rows[r]) row.cells.emplace_back(v);
    if (r % 2) row.style = Style{}.bg(STRIPE);
    t.rows.push_back(std::move(row));
  }
  t.widths.push_back(Constraint::min(3));
  for (std::size_t c = 0; c < COLUMNS; ++c) t.widths.push_back(Constraint::min(10));
  t.column_spacing = 2;
  t.style = Style{}.fg(Color::GRAY);
  t.block = Block::rounded(Style{}.fg(Color::BLUE));
  t.block->padding = Padding::uniform(1);
  t.block->title(Line{Span(" table ", Style{}.fg(ACCENT).bold())});
  t.cell_highlight_style = Style{}.reversed();
  t.render(grid_area, f.buffer(), cursor);

  Scrollbar sb;
  sb.thumb_style = sb.track_style = Style{}.fg(Color::DARK_GRAY);
  sb.render(bar_area, f.buffer(), ScrollbarState{ROWS, *cursor.selected, 0});

  Paragraph{Text(d.rows[*cursor.selected][0]), Style{}.fg(Color::GRAY),
            Block::rounded(Style{}.fg(Color::BLUE)), Wrap{true}}
      .render(preview, f.buffer());
}

int sink() {
  static bench::PtySink pty;
  return pty.fd();
}

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto n = ::write(sink(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The bytes of one frame drawn after `before` frames, captured through a pipe-less file.
std::string capture(bool full, char marker, bool trusting_widths = false) {
  std::FILE* f = std::tmpfile();
  std::string out;
  {
    Terminal t(std::make_unique<AnsiBackend>(fileno(f), Rect{0, 0, WIDTH, HEIGHT}));
    t.set_trusting_widths(trusting_widths);
    TableState cursor{10, 3, 0};
    t.draw([&](Frame& fr) { draw_screen(fr, cursor, 'a'); });
    const long mark = ::lseek(fileno(f), 0, SEEK_END);
    if (full) t.clear();
    const long mark2 = ::lseek(fileno(f), 0, SEEK_END);
    t.draw([&](Frame& fr) { draw_screen(fr, cursor, marker); });
    const long end = ::lseek(fileno(f), 0, SEEK_END);
    out.resize(static_cast<std::size_t>(end - mark2));
    if (::pread(fileno(f), out.data(), out.size(), mark2) < 0) out.clear();
    (void)mark;
  }
  std::fclose(f);
  return out;
}

void BM_FullFrame(benchmark::State& state) {
  auto backend = std::make_unique<AnsiBackend>(sink(), Rect{0, 0, WIDTH, HEIGHT});
  AnsiBackend* b = backend.get();
  Terminal t(std::move(backend));
  TableState cursor{10, 3, 0};
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    t.clear();  // forget the previous frame: every cell is sent
    const auto before = b->bytes_written();
    t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
    bytes = b->bytes_written() - before;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

void BM_FullFrameDirectWrite(benchmark::State& state) {
  const std::string bytes = capture(true, 'a');
  for (auto _ : state) write_all(bytes);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FullFrameDirectWrite)->Unit(benchmark::kMicrosecond);

void BM_OneCellChange(benchmark::State& state) {
  auto backend = std::make_unique<AnsiBackend>(sink(), Rect{0, 0, WIDTH, HEIGHT});
  AnsiBackend* b = backend.get();
  Terminal t(std::move(backend));
  TableState cursor{10, 3, 0};
  t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
  char marker = 'a';
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    marker = marker == 'a' ? 'b' : 'a';
    const auto before = b->bytes_written();
    t.draw([&](Frame& f) { draw_screen(f, cursor, marker); });
    bytes = b->bytes_written() - before;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneCellChange)->Unit(benchmark::kMicrosecond);

void BM_OneCellDirectWrite(benchmark::State& state) {
  const std::string bytes = capture(false, 'b');
  for (auto _ : state) write_all(bytes);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OneCellDirectWrite)->Unit(benchmark::kMicrosecond);

void BM_UnchangedFrame(benchmark::State& state) {
  auto backend = std::make_unique<AnsiBackend>(sink(), Rect{0, 0, WIDTH, HEIGHT});
  AnsiBackend* b = backend.get();
  Terminal t(std::move(backend));
  TableState cursor{10, 3, 0};
  t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
  const auto before = b->bytes_written();
  for (auto _ : state) t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
  state.counters["bytes_written"] = static_cast<double>(b->bytes_written() - before);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// The least a frame can send: the text of the cells that differ between two drawings
// of the screen, and one cursor move ("ESC [ row ; column H") to the start of each run
// of them; no colours.
std::size_t least_bytes(char before, char after, bool full) {
  Buffer a(Rect{0, 0, WIDTH, HEIGHT}), b(Rect{0, 0, WIDTH, HEIGHT});
  TableState cursor{10, 3, 0};
  Frame fa(a, a.area()), fb(b, b.area());
  draw_screen(fa, cursor, before);
  draw_screen(fb, cursor, after);
  std::size_t bytes = 0;
  for (std::uint16_t y = 0; y < HEIGHT; ++y) {
    bool in_run = false;
    for (std::uint16_t x = 0; x < WIDTH; ++x) {
      const bool changed = full || !(a.at(x, y) == b.at(x, y));
      if (changed && !in_run)
        bytes += 4 + std::to_string(y + 1).size() + std::to_string(x + 1).size();
      if (changed) bytes += b.at(x, y).symbol.view().size();
      in_run = changed;
    }
  }
  return bytes;
}

void print_bytes() {
  std::printf(
      "\nbytes per frame (the figure) against the least the frame needs: the changed cells'\n"
      "text and one cursor move per run of them (the floor)\n");
  std::printf(
      "and what it sent trusting the terminal's widths (before the cell after each non-ASCII\n"
      "cell was written at a placed cursor): the extra bytes are what that placement costs\n");
  std::printf("%-34s %10s %10s %8s %10s %8s\n", "frame", "sent", "floor", "ratio", "trusting",
              "extra");
  const auto line = [](const char* what, std::size_t sent, std::size_t floor,
                       std::size_t trusting) {
    const long long extra = static_cast<long long>(sent) - static_cast<long long>(trusting);
    if (floor == 0) {
      std::printf("%-34s %10zu %10zu %8s %10zu %+8lld\n", what, sent, floor,
                  sent == 0 ? "1.00x" : "-", trusting, extra);
    } else {
      std::printf("%-34s %10zu %10zu %7.2fx %10zu %+8lld\n", what, sent, floor,
                  double(sent) / double(floor), trusting, extra);
    }
  };
  for (const bool hindi : {false, true}) {
    devanagari = hindi;
    const std::string grid = hindi ? ", Devanagari grid" : "";
    line(("full frame" + grid).c_str(), capture(true, 'a').size(), least_bytes('a', 'a', true),
         capture(true, 'a', true).size());
    line(("one cell changed" + grid).c_str(), capture(false, 'b').size(),
         least_bytes('a', 'b', false), capture(false, 'b', true).size());
    line(("unchanged frame" + grid).c_str(), capture(false, 'a').size(), 0,
         capture(false, 'a', true).size());
  }
  devanagari = false;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_bytes();
  return 0;
}
