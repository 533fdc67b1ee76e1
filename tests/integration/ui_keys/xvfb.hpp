#pragma once
// A private X server for the clipboard tests, on a display number it picks itself.
#include <sys/types.h>

#include <memory>
#include <string>

namespace fw::ui::test {

class PrivateXServer {
 public:
  // nullptr when Xvfb cannot be started; `why` then says why.
  static std::unique_ptr<PrivateXServer> start(std::string& why);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  PrivateXServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

}  // namespace fw::ui::test
