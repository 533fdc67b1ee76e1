/*
 * Maps text to Unicode upper or lower case for matching, using utf8proc for single characters and
 * adding by hand the rules it lacks: the context-dependent final sigma when lowering, and the
 * multi-character upper-case results that begin with an ASCII letter. unicode_lower builds a whole
 * lowered string. upper_starts_with compares the upper-case form against a prefix lazily, encoding
 * each mapped character and stopping at the first byte that disagrees. upper_ascii_head keeps the
 * upper-case form only up to its first non-ASCII result, so a caller can store it and answer ASCII
 * prefix tests without mapping again. Pure ASCII input takes a byte loop in each function and
 * never reaches utf8proc.
 */
#include "ui/table_view/case_mapping.hpp"

#include <utf8proc.h>

#include <array>
#include <cstdint>

#include "platform/utf8/utf8.hpp"

namespace fw::ui {
namespace {

// A character counts as cased when it is lower, upper or title case; only the final-sigma test
// asks this.
bool is_cased(char32_t c) {
  auto cp = static_cast<utf8proc_int32_t>(c);
  return utf8proc_islower(cp) || utf8proc_isupper(cp) ||
         utf8proc_category(cp) == UTF8PROC_CATEGORY_LT;
}

// These are the characters skipped when looking for the cased neighbours of a Σ, so punctuation or
// combining marks inside a word do not make a Σ look final.
bool is_case_ignorable(char32_t c) {
  switch (c) {
    case U'\'':
    case U'.':
    case U':':
    case U'^':
    case U'`':
    case 0x00B7:
    case 0x2019: return true;
    default: break;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default: return false;
  }
}

// Σ is ς at the end of a word: a cased letter before it, none after it.
bool is_final_sigma(const std::vector<char32_t>& chars, std::size_t i) {
  bool before = false;
  // Walks backwards; the j-- > 0 test stops after index 0 without wrapping. Only the nearest
  // character that is not case-ignorable decides.
  for (std::size_t j = i; j-- > 0;) {
    if (is_case_ignorable(chars[j])) continue;
    before = is_cased(chars[j]);
    break;
  }
  if (!before) return false;
  // Example: a Σ after a letter and followed only by an apostrophe skips the apostrophe, runs off
  // the end and returns true; a Σ at index 0 has returned false before this loop.
  for (std::size_t j = i + 1; j < chars.size(); ++j) {
    if (is_case_ignorable(chars[j])) continue;
    return !is_cased(chars[j]);
  }
  return true;
}

// Upper-case mappings to more than one character whose result starts with an ASCII
// letter. Every other multi-character mapping starts with a non-ASCII character, which
// its simple mapping (also non-ASCII) decides just as well for a prefix test.
struct Expansion {
  char32_t from;
  std::u32string_view to;
};
constexpr std::array<Expansion, 14> UPPER_EXPANSIONS = {{
    {0x00DF, U"SS"},
    {0x01F0, U"J\u030C"},
    {0x1E96, U"H\u0331"},
    {0x1E97, U"T\u0308"},
    {0x1E98, U"W\u030A"},
    {0x1E99, U"Y\u030A"},
    {0x1E9A, U"A\u02BE"},
    {0xFB00, U"FF"},
    {0xFB01, U"FI"},
    {0xFB02, U"FL"},
    {0xFB03, U"FFI"},
    {0xFB04, U"FFL"},
    {0xFB05, U"ST"},
    {0xFB06, U"ST"},
}};

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool ascii = true;
  // One scan picks the path: ASCII text can only change in A to Z, so it needs no decoding.
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  auto chars = utf8::decode_all_replacing(text);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // utf8proc_tolower cannot give these results: İ lowers to two characters, and Σ depends on its
    // neighbours.
    if (c == 0x0130) {
      out += 'i';
      utf8::append(out, 0x0307);
    } else if (c == 0x03A3) {
      utf8::append(out, is_final_sigma(chars, i) ? 0x03C2 : 0x03C3);
    } else {
      utf8::append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

bool upper_starts_with(std::string_view text, std::string_view prefix) {
  std::size_t matched = 0;  // bytes of prefix agreed so far
  // Encodes one mapped character and compares its bytes in turn. It returns true once the whole
  // prefix has matched, so a prefix that ends inside a character's encoding still matches when
  // those bytes agree.
  auto take = [&](char32_t u) {
    std::string enc;
    utf8::append(enc, u);
    for (char b : enc) {
      if (matched == prefix.size()) return true;
      if (prefix[matched] != b) return false;
      ++matched;
    }
    return true;
  };
  std::size_t pos = 0;
  // The loop ends as soon as the prefix is used up, so the rest of the text is never decoded.
  // Example: text "abc", prefix "AB" matches 2 bytes and returns true without reading c; text
  // "ab", prefix "ABC" runs out of text and returns false.
  while (matched < prefix.size()) {
    if (pos >= text.size()) return false;
    auto uc = static_cast<unsigned char>(text[pos]);
    if (uc < 0x80) {
      char up =
          (uc >= 'a' && uc <= 'z') ? static_cast<char>(uc - 'a' + 'A') : static_cast<char>(uc);
      if (prefix[matched] != up) return false;
      ++matched;
      ++pos;
      continue;
    }
    utf8::Char ch = utf8::decode_replacing(text, pos);
    pos += ch.size;
    bool expanded = false;
    // The table is checked first because utf8proc_toupper returns a single character; a table
    // entry feeds every character of its expansion through take.
    for (const auto& e : UPPER_EXPANSIONS) {
      if (e.from != ch.code_point) continue;
      for (char32_t u : e.to)
        if (!take(u)) return false;
      expanded = true;
      break;
    }
    if (!expanded && !take(static_cast<char32_t>(
                         utf8proc_toupper(static_cast<utf8proc_int32_t>(ch.code_point)))))
      return false;
  }
  return true;
}

std::string upper_ascii_head(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A mapped character outside ASCII ends the head: no ASCII prefix reaches past it.
  auto take = [&](char32_t u) {
    // Within an expansion the head keeps the ASCII characters already taken: an entry mapping to J
    // and a combining mark adds J and then ends the head.
    if (u >= 0x80) return false;
    out += static_cast<char>(u);
    return true;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto uc = static_cast<unsigned char>(text[pos]);
    if (uc < 0x80) {
      out += (uc >= 'a' && uc <= 'z') ? static_cast<char>(uc - 'a' + 'A') : static_cast<char>(uc);
      ++pos;
      continue;
    }
    utf8::Char ch = utf8::decode_replacing(text, pos);
    pos += ch.size;
    // The from values in the table differ from one another, so at most one entry matches.
    const Expansion* expansion = nullptr;
    for (const auto& e : UPPER_EXPANSIONS)
      if (e.from == ch.code_point) expansion = &e;
    if (expansion != nullptr) {
      for (char32_t u : expansion->to)
        if (!take(u)) return out;
    } else if (!take(static_cast<char32_t>(
                   utf8proc_toupper(static_cast<utf8proc_int32_t>(ch.code_point))))) {
      return out;
    }
  }
  return out;
}

// Only the bytes a to z change; every byte of a multi-byte UTF-8 sequence is 0x80 or above and
// passes through unchanged.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace fw::ui
