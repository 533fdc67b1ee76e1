// A full 200x60 screen holding a 500-row grid: built, drawn, diffed and
// written, against writing the same bytes straight to the descriptor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/widgets/block.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/scrollbar.hpp"
#include "platform/widgets/table.hpp"
#include "platform/widgets/terminal.hpp"

namespace {

using namespace widgets;

constexpr std::uint16_t WIDTH = 200, HEIGHT = 60;
constexpr std::size_t ROWS = 500, COLUMNS = 8;
const Color ACCENT = Color::rgb(0, 230, 118);
const Color STRIPE = Color::rgb(24, 24, 32);

struct Data {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

const Data& data() {
    static const Data d = [] {
        Data d;
        for (std::size_t c = 0; c < COLUMNS; ++c) d.names.push_back("column_" + std::to_string(c));
        for (std::size_t r = 0; r < ROWS; ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < COLUMNS; ++c) row.push_back("value " + std::to_string(r * 31 + c * 7));
            d.rows.push_back(std::move(row));
        }
        return d;
    }();
    return d;
}

// One frame as the table view draws it: an outer box, a grid with a cursor
// cell, a scrollbar and a preview line.
void draw_screen(Frame& f, TableState& cursor, char marker) {
    const Data& d = data();
    const Rect screen = f.area();
    Block outer = Block::rounded(Style{}.fg(Color::BLUE));
    outer.title(Line{Span(" bench ", Style{}.fg(ACCENT).bold()), Span(std::string("│ ") + marker, Style{}.fg(Color::DARK_GRAY))},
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

    Paragraph{Text(d.rows[*cursor.selected][0]), Style{}.fg(Color::GRAY), Block::rounded(Style{}.fg(Color::BLUE)),
              Wrap{true}}
        .render(preview, f.buffer());
}

int dev_null() {
    static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

void write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(dev_null(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The bytes of one frame drawn after `before` frames, captured through a pipe-less file.
std::string capture(bool full, char marker) {
    std::FILE* f = std::tmpfile();
    std::string out;
    {
        Terminal t(std::make_unique<AnsiBackend>(fileno(f), Rect{0, 0, WIDTH, HEIGHT}));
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
    auto backend = std::make_unique<AnsiBackend>(dev_null(), Rect{0, 0, WIDTH, HEIGHT});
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
    auto backend = std::make_unique<AnsiBackend>(dev_null(), Rect{0, 0, WIDTH, HEIGHT});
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
    auto backend = std::make_unique<AnsiBackend>(dev_null(), Rect{0, 0, WIDTH, HEIGHT});
    AnsiBackend* b = backend.get();
    Terminal t(std::move(backend));
    TableState cursor{10, 3, 0};
    t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
    const auto before = b->bytes_written();
    for (auto _ : state) t.draw([&](Frame& f) { draw_screen(f, cursor, 'a'); });
    state.counters["bytes_written"] = static_cast<double>(b->bytes_written() - before);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
