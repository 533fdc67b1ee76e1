#include "api/result_json.hpp"

#include <nlohmann/json.hpp>

namespace fw::api {

std::vector<std::vector<std::string>> cells_to_strings(const std::vector<std::vector<CellValue>>& rows) {
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto& texts = out.emplace_back();
    texts.reserve(row.size());
    for (const CellValue& cell : row) texts.emplace_back(cell.display_text());
  }
  return out;
}

nlohmann::json result_set_json(const QueryResult& result) {
  return {{"columns", result.columns}, {"rows", cells_to_strings(result.rows)}};
}

}  // namespace fw::api
