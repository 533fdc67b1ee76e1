#pragma once
// Result rows as the API sends them: every cell as its display text.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "app/cell_value.hpp"

namespace fw::api {

std::vector<std::vector<std::string>> cells_to_strings(const std::vector<std::vector<CellValue>>& rows);

// {"columns": [...], "rows": [[...], ...]} of one result set.
nlohmann::json result_set_json(const QueryResult& result);

}  // namespace fw::api
