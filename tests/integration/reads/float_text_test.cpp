// The float texts round-trip bit for bit; no server needed.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "app/row_conversion.hpp"

namespace {

template <class F, class Bits>
void expect_round_trips(Bits bits) {
  const F value = std::bit_cast<F>(bits);
  // NaN and infinities have no digits to round-trip; their texts are checked in Forms.
  if (std::isnan(value) || std::isinf(value)) return;
  const std::string text = fw::float_text(value);
  // The text must be positional: no exponent letter and no plus sign.
  ASSERT_EQ(text.find_first_of("eE+"), std::string::npos) << text;
  F back{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
  ASSERT_EQ(ec, std::errc()) << text;
  ASSERT_EQ(end, text.data() + text.size()) << text;
  ASSERT_EQ(std::bit_cast<Bits>(back), bits) << text;
  // As few significant digits as the shortest round-trip form has.
  char sci[64];
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::size_t sci_digits = 0, digits = 0;
  // to_chars with a format but no precision writes the shortest round-trip digits. Counts the
  // digits before the 'e'; for 1.5e-5 the text "1.5e-05" gives 2.
  for (const char* p = sci; p < r.ptr && *p != 'e'; ++p) sci_digits += (*p >= '0' && *p <= '9');
  std::string significant = text;
  // Drops the sign, leading zeros and the point. "0.000015" becomes "15", 2 digits, which matches
  // the scientific count.
  significant.erase(0, significant.find_first_not_of("-0."));
  // Drops trailing zeros and the point, so "100000000000000000000" counts as the single digit 1.
  significant.erase(significant.find_last_not_of("0.") + 1);
  for (char c : significant) digits += (c >= '0' && c <= '9');
  if (value != 0) {
    ASSERT_LE(digits, sci_digits) << text;
  }
}

TEST(FloatText, RandomValuesOfBothWidthsRoundTrip) {
  // A fixed seed makes every run test the same bit patterns.
  std::mt19937_64 rng(20240229);
  for (int i = 0; i < 200000; ++i) {
    expect_round_trips<float>(static_cast<std::uint32_t>(rng()));
    expect_round_trips<double>(static_cast<std::uint64_t>(rng()));
  }
}

TEST(FloatText, Forms) {
  EXPECT_EQ(fw::float_text(0.0), "0");
  EXPECT_EQ(fw::float_text(-0.0f), "-0");
  EXPECT_EQ(fw::float_text(123.25), "123.25");
  EXPECT_EQ(fw::float_text(-0.5f), "-0.5");
  // The float nearest 1e20 is not exactly that number. The text gives the shortest digits padded
  // with zeros, not the exact value.
  EXPECT_EQ(fw::float_text(1e20f), "100000000000000000000");
  EXPECT_EQ(fw::float_text(16777216.0f), "16777216");
  EXPECT_EQ(fw::float_text(1.5e-5), "0.000015");
  EXPECT_EQ(fw::float_text(std::nan("")), "NaN");
  EXPECT_EQ(fw::float_text(-HUGE_VALF), "-inf");
}

}  // namespace
