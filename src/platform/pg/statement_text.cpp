#include "platform/pg/statement_text.hpp"

namespace fw::pg {

// A NUL inside a text would cut the statement there and run the rest unseen
// ("DELETE FROM t\0 WHERE ..." would empty t), so such texts are refused before anything
// is sent.
const std::string& whole_text(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw Error(ErrorKind::Communication, "the text holds a NUL character, which cannot be sent");
  return text;
}

std::vector<const char*> param_pointers(const Params& params) {
  std::vector<const char*> out;
  out.reserve(params.size());
  for (const auto& p : params) out.push_back(whole_text(p).c_str());
  return out;
}

}  // namespace fw::pg
