#include "skip.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace fw::test {

// Case is folded first, so "False" and "NO" count as unset, like "false" and "no".
bool in_ci() {
  const char* value = std::getenv("CI");
  std::string ci = value ? value : "";
  std::transform(ci.begin(), ci.end(), ci.begin(), [](unsigned char c) { return std::tolower(c); });
  return !ci.empty() && ci != "0" && ci != "false" && ci != "no";
}

}  // namespace fw::test
