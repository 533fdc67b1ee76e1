#pragma once
// The API's route table: which method and path each handler answers. The web server
// registers its handlers from it and the fuzzers their stand-ins, so both serve the same
// paths. Every other path goes to the static files.
#include <string_view>

namespace fw::api {

enum class RouteId { Info, Tables, TableData, TableSchema, Export, Query, Script };

struct RouteEntry {
  std::string_view method;
  std::string_view pattern;
  RouteId id;
};

inline constexpr RouteEntry ROUTES[] = {
    {"GET", "/api/info", RouteId::Info},
    {"GET", "/api/tables", RouteId::Tables},
    {"GET", "/api/table/:schema/:name/data", RouteId::TableData},
    {"GET", "/api/table/:schema/:name/schema", RouteId::TableSchema},
    {"GET", "/api/table/:schema/:name/export/:format", RouteId::Export},
    {"POST", "/api/query", RouteId::Query},
    {"POST", "/api/script", RouteId::Script},
};

}  // namespace fw::api
