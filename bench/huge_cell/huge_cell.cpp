// One key with the Browse cursor on a cell of 10 bytes, 10 MB and 100 MB: time per key
// (from the key's bytes to the frame written) against the 10-byte cell, and the peak
// memory the keys add against the page's own size. Each size runs in a child process,
// so its peak is its own. Output goes to /dev/null through the real backend.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/widgets/backend.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace {

constexpr fw::widgets::Rect SCREEN{0, 0, 200, 50};
constexpr int ROWS = 500;
constexpr int KEYS = 200;

struct Result {
  double micros_per_key = 0;
  double page_mb = 0;
  double peak_added_mb = 0;  // peak resident size over the size before the page was built
};

double resident_mb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double peak_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1e3;  // kilobytes on Linux
}

// Words and blanks, no line feed: the whole value is the first line.
std::string huge_text(std::size_t size) {
  static const std::string word = "lorem ipsum dolor sit amet ";
  std::string s;
  s.reserve(size);
  while (s.size() + word.size() <= size) s += word;
  s.append(size - s.size(), 'x');
  return s;
}

Result measure(std::size_t cell_size) {
  const double before = resident_mb();
  const int sink = ::open("/dev/null", O_WRONLY);  // outlives the terminal, which writes on release
  auto backend = std::make_unique<fw::widgets::AnsiBackend>(sink, SCREEN);
  fw::widgets::Terminal terminal(std::move(backend));
  fw::App app;
  fw::Catalog catalog;
  catalog.host = "localhost";
  catalog.database = "bench";
  catalog.tables.push_back(
      fw::Table{"notes", "public", "", ROWS, {"id", "body", "author", "created_at"}});
  app.catalog = catalog;
  fw::ui::UiState state;
  fw::ui::TableView& v = state.table_view;
  v.set_catalog(*app.catalog);
  v.browse.shown_table = "public.notes";
  v.browse.columns = {"id", "body", "author", "created_at"};
  std::size_t page_bytes = 0;
  for (int r = 0; r < ROWS; ++r) {
    const std::string n = std::to_string(r + 1);
    std::string body = r == 0 ? huge_text(cell_size) : "note " + n;
    page_bytes += n.size() + body.size() + 8 + 19;
    // Built by moves: a braced list would copy the huge value once more.
    std::vector<fw::CellValue> row;
    row.push_back(fw::CellValue::text(n));
    row.push_back(fw::CellValue::text(std::move(body)));
    row.push_back(fw::CellValue::text("author " + n));
    row.push_back(fw::CellValue::text("2024-01-01 12:00:00"));
    v.browse.rows.push_back(std::move(row));
  }
  // The cursor on the body of row 1; "i" there keeps it in place, so every key is a
  // key on that cell: handled, then the whole frame built and diffed.
  v.browse.grid.selected = 0;
  v.browse.grid.selected_column = 2;
  const auto draw = [&] {
    terminal.draw([&](fw::widgets::Frame& f) { fw::ui::draw_ui(state, f, *app.catalog); });
  };
  draw();
  fw::term::KeyDecoder decoder;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < KEYS; ++k) {
    decoder.feed("i");
    const auto event = decoder.next(false);
    fw::ui::handle_key_event(state, std::get<fw::term::KeyEvent>(*event), app);
    draw();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Result{seconds * 1e6 / KEYS, double(page_bytes) / 1e6, peak_mb() - before};
}

// Runs measure() in a child and reads its result back through a pipe.
bool measure_in_child(std::size_t cell_size, Result& out) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const Result r = measure(cell_size);
    const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  const bool read_ok =
      pid > 0 && ::read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  struct Size {
    const char* label;
    std::size_t bytes;
  };
  const std::vector<Size> sizes = {{"10 B", 10}, {"10 MB", 10'000'000}, {"100 MB", 100'000'000}};
  std::printf(
      "one key with the cursor on a cell of each size, %d keys, %d-row page, %ux%u screen\n", KEYS,
      ROWS, unsigned(SCREEN.width), unsigned(SCREEN.height));
  std::printf("%-8s %12s %14s %10s %14s %12s\n", "cell", "us/key", "vs 10 B cell", "page MB",
              "peak added MB", "vs page");
  double baseline = 0;
  int status = 0;
  for (const auto& size : sizes) {
    Result r;
    if (!measure_in_child(size.bytes, r)) {
      std::printf("%-8s failed\n", size.label);
      status = 1;
      continue;
    }
    if (baseline == 0) baseline = r.micros_per_key;
    const double time_ratio = r.micros_per_key / baseline;
    // The memory ratio means something only once the page is large.
    const bool large = size.bytes >= 1'000'000;
    std::printf(
        "%-8s %12.1f %13.2fx %10.1f %14.1f %11s\n", size.label, r.micros_per_key, time_ratio,
        r.page_mb, r.peak_added_mb,
        large ? (std::to_string(r.peak_added_mb / r.page_mb).substr(0, 4) + "x").c_str() : "-");
    if (large && (time_ratio > 2.0 || r.peak_added_mb > 2.0 * r.page_mb)) {
      std::printf("%-8s above the goal: at most 2x the 10 B key's time and 2x the page's size\n",
                  size.label);
      status = 1;
    }
  }
  return status;
}
