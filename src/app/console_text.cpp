#include "app/console_text.hpp"

#include <atomic>

#include "platform/utf8/on_terminal.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw {

namespace {

std::atomic<std::uint64_t> write_count{0};

}  // namespace

std::string console_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Char ch = utf8::decode_replacing(text, pos);
    const std::string_view bytes = text.substr(pos, ch.size);
    pos += ch.size;
    if (ch.code_point == U'\n') {
      out += '\n';
      continue;
    }
    // A bad byte is replaced: a terminal reading 8-bit controls would take 0x9B for CSI.
    const bool bad_byte = ch.code_point == utf8::REPLACEMENT_CHARACTER && ch.size == 1;
    switch (bad_byte ? utf8::OnTerminal::replaced : utf8::on_terminal(ch.code_point)) {
      case utf8::OnTerminal::shown: out += bytes; break;
      // The client library indents its continuation lines with one: a blank says the same.
      case utf8::OnTerminal::blank: out += ' '; break;
      case utf8::OnTerminal::replaced: out += utf8::REPLACEMENT_TEXT; break;
      case utf8::OnTerminal::dropped: break;
    }
  }
  return out;
}

void write_console(std::FILE* out, std::string_view text) {
  const std::string clean = console_text(text);
  std::fwrite(clean.data(), 1, clean.size(), out);
  std::fflush(out);
  write_count.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t console_write_count() noexcept { return write_count.load(std::memory_order_relaxed); }

}  // namespace fw
