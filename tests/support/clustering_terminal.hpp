#pragma once
// A small model of a terminal screen that joins grapheme clusters (UAX #29) as kitty
// does: a code point that continues the cluster in the cell left of the cursor goes
// into that cell, whatever the program meant by it, and a cluster keeps the cells its
// first code point took. Reads what the frame writer sends (CUP, CHA, ED 2,
// backspace); any other sequence changes nothing on the model's screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class ClusteringTerminal {
 public:
  ClusteringTerminal(std::uint16_t width, std::uint16_t height);

  void feed(std::string_view bytes);

  // Each row as shown: a cell's text, a blank cell as a space, the right half of a
  // wide character as nothing.
  std::vector<std::string> lines() const;

 private:
  struct Cell {
    std::string text = " ";
    bool covered = false;  // right half of the wide character to its left
  };

  Cell& at(std::uint16_t x, std::uint16_t y) { return cells_[std::size_t(y) * width_ + x]; }
  void print(char32_t c);
  void csi(std::string_view params, char final);
  void blank(std::uint16_t x, std::uint16_t y);

  std::uint16_t width_, height_;
  std::vector<Cell> cells_;
  std::uint16_t x_ = 0, y_ = 0;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace test_support
