// The completion's trailing word on arbitrary text: the longest run of ASCII letters,
// digits, "_" and "." that ends the text, as a view of its last bytes (so removing it
// never cuts a character), and the is_sql_keyword test agrees with the table.
#include "ui/table_view/autocomplete.hpp"
#include "ui/table_view/sql_highlight.hpp"

#include "common/fuzz_check.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view word = fw::ui::trailing_word(text);

  FUZZ_CHECK(word.size() <= text.size());
  FUZZ_CHECK(word.data() + word.size() == text.data() + text.size());
  FUZZ_CHECK(std::all_of(word.begin(), word.end(), is_word_char));
  if (word.size() < text.size()) FUZZ_CHECK(!is_word_char(text[text.size() - word.size() - 1]));
  // What is left after taking the word off stays well-formed.
  if (fuzz::is_valid_utf8(text))
    FUZZ_CHECK(fuzz::is_valid_utf8(std::string_view(text).substr(0, text.size() - word.size())));

  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool listed = std::find(fw::ui::SQL_KEYWORDS.begin(), fw::ui::SQL_KEYWORDS.end(), upper) !=
                      fw::ui::SQL_KEYWORDS.end();
  FUZZ_CHECK(fw::ui::is_sql_keyword(word) == listed);
  return 0;
}
