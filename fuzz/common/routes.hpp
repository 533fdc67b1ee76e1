#pragma once
// The web API's route table with stand-in handlers that read what the real ones read
// (path parameters, the query string, the JSON body) and answer with what they saw.
#include "api/route_table.hpp"
#include "platform/http/json_body.hpp"
#include "platform/http/query.hpp"
#include "platform/http/response.hpp"
#include "platform/http/router.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace fuzz {

inline constexpr const char* ROUTE_HEADER = "x-route";

// The stand-in of one route: what the real handler reads, answered back.
inline fw::http::Handler stand_in(fw::api::RouteId id) {
  using fw::api::RouteId;
  using fw::http::Request;
  using fw::http::Response;
  auto named = [](std::string id) {
    return [id](Request& r) -> boost::asio::awaitable<Response> {
      Response out = fw::http::text(id);
      out.set_header(ROUTE_HEADER, id);
      for (const auto& [k, v] : r.params) out.body += "\n" + k + "=" + v;
      co_return out;
    };
  };
  switch (id) {
    case RouteId::Info: return named("info");
    case RouteId::Tables: return named("tables");
    case RouteId::TableSchema: return named("schema");
    case RouteId::Script: return named("script");
    case RouteId::TableData:
      return [](Request& r) -> boost::asio::awaitable<Response> {
        auto [offset, limit] = fw::http::query_u64(r, {"offset", "limit"});
        Response out = fw::http::text("data " + r.param("schema") + "." + r.param("name") + " " +
                                  std::to_string(offset.value_or(0)) + " " +
                                  std::to_string(limit.value_or(500)));
        out.set_header(ROUTE_HEADER, "data");
        co_return out;
      };
    case RouteId::Export:
      return [](Request& r) -> boost::asio::awaitable<Response> {
        auto [limit] = fw::http::query_u64(r, {"limit"});
        (void)limit;
        // The export's download name carries the decoded table name into a header.
        Response out = fw::http::bytes(r.param("name"), "text/csv; charset=utf-8");
        out.set_header("content-disposition",
                       fw::http::attachment(r.param("name") + "." + r.param("format")));
        out.set_header(ROUTE_HEADER, "export");
        co_return out;
      };
    case RouteId::Query:
      return [](Request& r) -> boost::asio::awaitable<Response> {
        auto [sql] = fw::http::json_body(r, "QueryRequest", {"sql"});
        Response out = fw::http::json(nlohmann::json{{"sql", sql}});
        out.set_header(ROUTE_HEADER, "query");
        co_return out;
      };
  }
  return named("unknown");
}

// The web server's own route table, each route with its stand-in.
inline fw::http::Router api_router() {
  fw::http::Router router;
  for (const auto& entry : fw::api::ROUTES)
    router.route(std::string(entry.method), entry.pattern, stand_in(entry.id));
  router.fallback([](fw::http::Request& r) -> boost::asio::awaitable<fw::http::Response> {
    fw::http::Response out = fw::http::text("static " + std::string(r.path()));
    out.set_header(ROUTE_HEADER, "static");
    co_return out;
  });
  return router;
}

template <typename T>
T run_sync(boost::asio::awaitable<T> task) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  return future.get();
}

}  // namespace fuzz
