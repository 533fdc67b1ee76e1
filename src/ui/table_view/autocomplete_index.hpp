#pragma once
// What completion searches, prepared once per catalog: table keys, view keys and column
// names sorted by the ASCII head of their upper-case form, so that a prefix finds its
// matches without looking at the others, and the qualified column texts ready to hand
// out, with the few that repeat an earlier entry noted in advance.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::ui {

using TableColumns = std::vector<std::pair<std::string, std::vector<std::string>>>;

class CompletionIndex {
 public:
  CompletionIndex(const std::vector<std::string>& table_names,
                  const std::vector<std::string>& view_names, const TableColumns& table_columns);

  // True when built from lists of these lengths: a cheap guard against lists that were
  // replaced without building a new index.
  bool built_from(const std::vector<std::string>& table_names,
                  const std::vector<std::string>& view_names,
                  const TableColumns& table_columns) const;

  // Appends what steps 2 to 4 of completion add for `word` (ASCII, upper-case, not
  // empty): matching table keys, then view keys, then qualified columns not already
  // listed, each group in catalog order.
  void append_matches(std::string_view word, std::vector<std::string>& out) const;

 private:
  // Entries of one kind with their upper-case heads, and their positions by head.
  struct Group {
    std::vector<std::string> texts;  // what is suggested
    std::vector<std::string> heads;  // what is matched
    std::vector<std::uint32_t> by_head;

    void sort();
    bool matches(std::uint32_t entry, std::string_view word) const {
      return heads[entry].starts_with(word);
    }
    // Sets one bit per matching entry in `hits`, sized for every entry.
    void mark(std::string_view word, std::vector<std::uint64_t>& hits) const;
    void append_marked(const std::vector<std::uint64_t>& hits, std::vector<std::string>& out) const;
  };
  // An earlier entry with the same text as a column entry.
  struct Earlier {
    enum class Kind : std::uint8_t { Table, View, Column } kind;
    std::uint32_t entry;
  };

  Group tables_;
  Group views_;
  Group columns_;
  // Column entries whose text an earlier entry already has, by column entry; sorted.
  std::vector<std::pair<std::uint32_t, std::vector<Earlier>>> repeats_;
  std::size_t table_lists_ = 0;
};

}  // namespace fw::ui
