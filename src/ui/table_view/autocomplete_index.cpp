/*
 * Prefix index over table keys, view keys and qualified column names. Each Group keeps its texts,
 * one head per text, and by_head, the text indices sorted by head. append_matches marks the
 * matching indices in a bitset for each group and emits them in list order: tables, then views,
 * then columns. The constructor also records, for each column text, the earlier identical entries,
 * so a duplicate column is emitted only when none of those matched.
 */
#include "ui/table_view/autocomplete_index.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <unordered_map>

#include "ui/table_view/case_mapping.hpp"

namespace fw::ui {

// Must run after texts and heads are filled; by_head becomes a permutation of 0..n-1 ordered by
// head.
void CompletionIndex::Group::sort() {
  by_head.resize(texts.size());
  std::iota(by_head.begin(), by_head.end(), 0u);
  std::sort(by_head.begin(), by_head.end(),
            [&](std::uint32_t a, std::uint32_t b) { return heads[a] < heads[b]; });
}

// hits must hold at least (texts.size()+63)/64 words; index 70 sets bit 6 of word 1.
void CompletionIndex::Group::mark(std::string_view word, std::vector<std::uint64_t>& hits) const {
  // Heads starting with `word` lie together, from the first head not below it.
  auto it = std::lower_bound(by_head.begin(), by_head.end(), word,
                             [&](std::uint32_t e, std::string_view w) { return heads[e] < w; });
  for (; it != by_head.end() && heads[*it].starts_with(word); ++it)
    hits[*it / 64] |= std::uint64_t{1} << (*it % 64);
}

void CompletionIndex::Group::append_marked(const std::vector<std::uint64_t>& hits,
                                           std::vector<std::string>& out) const {
  std::size_t count = 0;
  // Counts the set bits first so that out is reserved once.
  for (std::uint64_t bits : hits) count += static_cast<std::size_t>(std::popcount(bits));
  out.reserve(out.size() + count);
  for (std::size_t w = 0; w < hits.size(); ++w) {
    // bits &= bits - 1 clears the lowest set bit, so indices come out ascending, in the group's
    // original order; bits 0b1010 in word 1 yield texts 65 then 67.
    for (std::uint64_t bits = hits[w]; bits != 0; bits &= bits - 1)
      out.push_back(texts[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
  }
}

CompletionIndex::CompletionIndex(const std::vector<std::string>& table_names,
                                 const std::vector<std::string>& view_names,
                                 const TableColumns& table_columns)
    : table_lists_(table_columns.size()) {
  for (const auto& [names, group] :
       {std::pair{&table_names, &tables_}, std::pair{&view_names, &views_}}) {
    group->texts = *names;
    for (const auto& t : group->texts) group->heads.push_back(upper_ascii_head(t));
    group->sort();
  }
  for (const auto& [key, columns] : table_columns) {
    for (const auto& column : columns) {
      columns_.texts.push_back(key + "." + column);
      // A column's head comes from the column name alone, so a word matches the column part of
      // "key.column" rather than the table key.
      columns_.heads.push_back(upper_ascii_head(column));
    }
  }
  columns_.sort();

  // A column text is left out when an identical entry is listed before it: a table or
  // view key, or an earlier column (keywords hold no dot, column texts always do).
  std::unordered_map<std::string_view, std::vector<Earlier>> seen;
  for (std::uint32_t i = 0; i < tables_.texts.size(); ++i)
    seen[tables_.texts[i]].push_back({Earlier::Kind::Table, i});
  for (std::uint32_t i = 0; i < views_.texts.size(); ++i)
    seen[views_.texts[i]].push_back({Earlier::Kind::View, i});
  for (std::uint32_t i = 0; i < columns_.texts.size(); ++i) {
    auto& earlier = seen[columns_.texts[i]];
    // A column whose text already appeared goes into repeats_ with every earlier identical entry,
    // such as a view key equal to it or the same column listed before.
    if (!earlier.empty()) repeats_.emplace_back(i, earlier);
    earlier.push_back({Earlier::Kind::Column, i});
  }
}

bool CompletionIndex::built_from(const std::vector<std::string>& table_names,
                                 const std::vector<std::string>& view_names,
                                 const TableColumns& table_columns) const {
  if (table_names.size() != tables_.texts.size() || view_names.size() != views_.texts.size() ||
      table_columns.size() != table_lists_)
    return false;
  std::size_t columns = 0;
  for (const auto& entry : table_columns) columns += entry.second.size();
  return columns == columns_.texts.size();
}

void CompletionIndex::append_matches(std::string_view word, std::vector<std::string>& out) const {
  std::vector<std::uint64_t> hits;
  for (const Group* g : {&tables_, &views_}) {
    hits.assign((g->texts.size() + 63) / 64, 0);
    g->mark(word, hits);
    g->append_marked(hits, out);
  }
  hits.assign((columns_.texts.size() + 63) / 64, 0);
  columns_.mark(word, hits);
  for (const auto& [column, earlier] : repeats_) {
    const std::uint64_t bit = std::uint64_t{1} << (column % 64);
    // Only a column that matched the word can be withdrawn.
    if ((hits[column / 64] & bit) == 0) continue;
    for (const Earlier& e : earlier) {
      const Group& g = e.kind == Earlier::Kind::Table  ? tables_
                       : e.kind == Earlier::Kind::View ? views_
                                                       : columns_;
      // If any earlier identical entry matched, that entry already puts the same text in out, so
      // this column's bit is cleared.
      if (g.matches(e.entry, word)) {
        hits[column / 64] &= ~bit;
        break;
      }
    }
  }
  columns_.append_marked(hits, out);
}

}  // namespace fw::ui
