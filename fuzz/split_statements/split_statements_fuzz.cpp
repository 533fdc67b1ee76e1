// split_statements on arbitrary bytes: never crashes; every statement is a non-blank,
// exact slice of the input, the slices in input order and not overlapping, and they are
// the ones a plain character-by-character model of the splitting rules cuts. A byte
// that does not start a well-formed UTF-8 sequence is one character (U+FFFD) to both.
#include "app/split_statements.hpp"

#include "common/fuzz_check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool is_blank(const std::vector<fuzz::CodePoint>& cps, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i)
    if (!fuzz::is_white_space(cps[i].value)) return false;
  return true;
}

struct Slice {
  std::size_t begin, end;  // bytes
};

// The splitting rules, one character at a time with no shortcuts.
std::vector<Slice> model(std::string_view text, const std::vector<fuzz::CodePoint>& cps) {
  const std::size_t n = cps.size();
  auto at = [&](std::size_t i) { return cps[i].value; };
  auto byte_at = [&](std::size_t i) { return i < n ? cps[i].offset : text.size(); };
  std::vector<Slice> out;
  std::size_t start = 0;
  auto finish = [&](std::size_t end) {
    if (!is_blank(cps, start, end)) out.push_back({byte_at(start), byte_at(end)});
  };
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = at(i);
    if (c == U'"') {
      ++i;
      while (i < n && at(i) != U'"') ++i;
      if (i < n) ++i;
    } else if (c == U'\'') {
      ++i;
      while (i < n) {
        if (at(i) == U'\'') {
          if (i + 1 < n && at(i + 1) == U'\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
    } else if (c == U'-' && i + 1 < n && at(i + 1) == U'-') {
      i += 2;
      while (i < n && at(i) != U'\n') ++i;
    } else if (c == U'/' && i + 1 < n && at(i + 1) == U'*') {
      i += 2;
      bool closed = false;
      while (i < n && !closed) {
        if (at(i) == U'*' && i + 1 < n && at(i + 1) == U'/') {
          i += 2;
          closed = true;
        } else {
          ++i;
        }
      }
    } else if (c == U'$') {
      std::size_t k = i + 1;
      while (k < n && at(k) != U'$') ++k;
      if (k >= n) {
        i = n;
        continue;
      }
      const std::size_t len = k - i + 1;  // $tag$
      std::size_t p = k + 1;
      bool closed = false;
      while (p < n && !closed) {
        bool match = n - p >= len;
        for (std::size_t j = 0; match && j < len; ++j) match = at(p + j) == at(i + j);
        if (match) {
          p += len;
          closed = true;
        } else {
          ++p;
        }
      }
      i = closed ? p : n;
    } else if (c == U';') {
      finish(i);
      start = ++i;
    } else {
      ++i;
    }
  }
  finish(n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> statements = fw::split_statements(input);
  const auto cps = fuzz::decode_lenient(input);
  const std::vector<Slice> want = model(input, cps);

  FUZZ_CHECK(statements.size() == want.size());
  std::size_t previous_end = 0;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const Slice& slice = want[k];
    FUZZ_CHECK(slice.begin >= previous_end && slice.end > slice.begin);
    FUZZ_CHECK(statements[k] == input.substr(slice.begin, slice.end - slice.begin));
    previous_end = slice.end;
    // Valid text is cut on character boundaries only.
    if (fuzz::is_valid_utf8(input)) FUZZ_CHECK(fuzz::is_valid_utf8(statements[k]));
  }
  return 0;
}
