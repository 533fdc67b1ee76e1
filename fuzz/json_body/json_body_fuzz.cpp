// JSON body reading of the statement routes on arbitrary bytes. The reading must agree
// with a plain parse of the whole document: a record read only from well-formed JSON,
// with the value the document holds; a refusal is 400 or 422 with a message; a lone
// string in an object or a one-string array is always read. Then the whole extractor
// on a request, so the rejection replies are built too.
#include "platform/http/json_body.hpp"
#include "platform/http/response.hpp"

#include "common/fuzz_check.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string_view fields[] = {"sql"};
  const auto got = fw::http::read_json_record(body, "QueryRequest", fields);

  nlohmann::json doc;
  bool well_formed = true;
  try {
    doc = nlohmann::json::parse(body.begin(), body.end());
  } catch (const nlohmann::json::exception&) {  // syntax faults and numbers out of range
    well_formed = false;
  }

  if (got.status == 0) {
    FUZZ_CHECK(well_formed);
    FUZZ_CHECK(got.values.size() == 1);
    FUZZ_CHECK(fuzz::is_valid_utf8(got.values[0]));
    if (doc.is_object()) {
      FUZZ_CHECK(doc.contains("sql") && doc["sql"].is_string());
      // With "sql" given twice the reading refuses, so the one value is the document's.
      FUZZ_CHECK(doc["sql"].get<std::string>() == got.values[0]);
    } else {
      FUZZ_CHECK(doc.is_array() && doc.size() == 1 && doc[0].is_string());
      FUZZ_CHECK(doc[0].get<std::string>() == got.values[0]);
    }
  } else {
    FUZZ_CHECK(got.status == 400 || got.status == 422);
    FUZZ_CHECK(!got.error.empty());
    if (well_formed) {
      // Only a second array element is a syntax fault of the record itself.
      FUZZ_CHECK(got.status == 422 || (doc.is_array() && doc.size() > 1));
      if (doc.is_array() && doc.size() == 1) FUZZ_CHECK(!doc[0].is_string());
      if (doc.is_object() && doc.contains("sql") && doc["sql"].is_string())
        FUZZ_CHECK(got.error.starts_with("duplicate field") ||
                   got.error.starts_with("invalid type"));
    } else {
      // The reading may stop at an earlier fault of the record, but never accepts.
      FUZZ_CHECK(got.status == 400 || got.status == 422);
    }
  }

  fw::http::Request request;
  request.method = "POST";
  request.target = "/api/query";
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = std::string(body);
  try {
    auto [sql] = fw::http::json_body(request, "QueryRequest", {"sql"});
    FUZZ_CHECK(got.status == 0 && sql == got.values[0]);
  } catch (const fw::http::Rejection& rejection) {
    FUZZ_CHECK(rejection.response().status == got.status);
    FUZZ_CHECK(!rejection.response().body.empty());
  }
  return 0;
}
