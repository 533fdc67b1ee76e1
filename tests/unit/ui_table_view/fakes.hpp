/*
 * A clipboard for tests. set_text appends each text to a log the caller owns and must keep alive.
 * When built with refuse set, it throws a Refused clipboard error with a fixed message and records
 * nothing.
 */
#pragma once
// A clipboard that records what it was given, or refuses it.
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.hpp"

namespace fw::ui::test {

class RecordingClipboard : public fw::clipboard::Clipboard {
 public:
  explicit RecordingClipboard(std::vector<std::string>* log, bool refuse = false)
      : log_(log), refuse_(refuse) {}
  void set_text(std::string_view text) override {
    if (refuse_) throw fw::clipboard::Error(fw::clipboard::Error::Kind::Refused, "the selection was taken");
    log_->emplace_back(text);
  }
  std::string_view backend_name() const noexcept override { return "fake"; }

 private:
  std::vector<std::string>* log_;
  bool refuse_;
};

}  // namespace fw::ui::test
