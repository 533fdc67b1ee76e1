// JSON text written straight into large replies must be byte for byte what the JSON
// library writes for the same string, since small replies still come from the library.
#include "api/json_text.hpp"

#include "api/export_writers.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace {

std::string library(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ours(const std::string& text) {
  std::string out = "[";  // appends, keeping what is there
  fw::api::append_json_string(out, text);
  return out.substr(1);
}

TEST(ReplyJsonText, StringsAsTheLibraryWritesThem) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  const std::string cases[] = {
      "",
      "plain",
      "quote \" and backslash \\ and slash /",
      controls,
      "del \x7f",
      "ünï €  𝄞",
      // Invalid UTF-8: a lone continuation, cut sequences (also at the end), overlong forms,
      // a surrogate, beyond U+10FFFF, bytes that start nothing, and valid text around them.
      "a\x80z",
      "\xc3",
      "x\xe2\x82",
      "\xe2\x82z",
      "\xc0\x80",
      "\xe0\x80\x80",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\xfe\xff",
      "\xe2\x82\x41",  // one U+FFFD for the cut sequence, then the A that cut it
      "ok \xe2\x82\xac then \xe2 and \"q\"\n",
  };
  for (const std::string& text : cases) EXPECT_EQ(ours(text), library(text)) << library(text);
}

TEST(ReplyJsonText, EveryShortByteStringAsTheLibraryWritesIt) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(ours(text), library(text)) << a << " " << b;
    }
  }
  // Longer strings drawn mostly from the bytes that start or continue sequences.
  std::mt19937 random(7);
  const unsigned char pool[] = {'a',  '"',  '\\', '\n', 0x01, 0x7f, 0x80, 0xbf,
                                0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = random() % 9; n > 0; --n) text += static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(ours(text), library(text)) << library(text);
  }
  // Longer ones, read eight bytes at a time: mostly plain, with a byte to stop at
  // anywhere in a word.
  for (int i = 0; i < 20000; ++i) {
    std::string text(static_cast<std::size_t>(random() % 40), 'p');
    for (int n = random() % 3; n > 0 && !text.empty(); --n)
      text[random() % text.size()] = static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(ours(text), library(text)) << library(text);
  }
}

// The JSON export and the replies write strings with one writer: the same bytes for the
// same invalid text.
TEST(ReplyJsonText, TheJsonExportWritesStringsTheSameWay) {
  for (const std::string text : {"\xe2\x82\x41", "a\x80\xbfz", "\xf0\x9f\x98", "ok \"\\\n"}) {
    fw::api::JsonWriter writer;
    writer.columns({fw::TableColumn{text}});
    std::vector<fw::CellValue> row{fw::CellValue::text(text)};
    writer.row(row);
    writer.finish();
    const std::string quoted = library(text);
    EXPECT_EQ(writer.take(), "[\n  {\n    " + quoted + ": " + quoted + "\n  }\n]") << quoted;
  }
  EXPECT_EQ(library("\xe2\x82\x41"), "\"\xef\xbf\xbd" "A\"");
}

TEST(ReplyJsonText, NumbersAsTheLibraryWritesThem) {
  for (std::uint64_t n : {0ull, 7ull, 500ull, 18446744073709551615ull}) {
    std::string out;
    fw::api::append_reply_number(out, n);
    EXPECT_EQ(out, nlohmann::json(n).dump());
  }
}

}  // namespace
