#pragma once
// Results handed on row by row as they arrive, each cell as its display text, so that a
// caller can write them straight into its own form (the web API's JSON) without holding
// the rows as cells first.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // A result set starts: one per statement of a run, one for a table read.
  virtual void begin_result() = 0;
  // Once per result set, before its first row, with the names taken from it; not called
  // for a result set without rows.
  virtual void columns(const std::vector<std::string>& names) = 0;
  // One display text per column ("null" for NULL, "[Blob]" for a byte array), valid only
  // for the call.
  virtual void row(std::span<const std::string_view> texts) = 0;
  // The result set is complete.
  virtual void end_result() = 0;
};

}  // namespace fw
