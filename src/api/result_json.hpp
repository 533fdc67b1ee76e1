#pragma once
// Result rows as the API sends them, every cell as its display text, written as JSON
// text while the rows arrive.
#include <string>
#include <string_view>
#include <vector>

#include "app/result_stream.hpp"

namespace fw::api {

// Appends each result set to `out` as {"columns":[...],<middle>"rows":[[...],...]<tail>},
// separated by commas. `middle` and `tail` hold further members already written as JSON
// (with their commas), so that the keys stay in sorted order.
class ResultJson : public ResultSink {
 public:
  explicit ResultJson(std::string& out, std::string middle = {}, std::string tail = {});

  void begin_result() override;
  void columns(const std::vector<std::string>& names) override;
  void row(std::span<const std::string_view> texts) override;
  void end_result() override;

 private:
  void open_rows(const std::vector<std::string>& names);

  std::string& out_;
  std::string middle_, tail_;
  bool first_result_ = true;
  bool rows_open_ = false;
  bool first_row_ = true;
};

}  // namespace fw::api
