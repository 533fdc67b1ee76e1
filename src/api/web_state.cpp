#include "api/web_state.hpp"

#include <nlohmann/json.hpp>

#include "api/catalog_routes.hpp"
#include "platform/runtime/memory.hpp"
#include "platform/runtime/runtime.hpp"

namespace fw::api {

namespace asio = boost::asio;

namespace {

constexpr std::string_view CLIENT_LEFT = "Client left";

// The App and the replies made from its catalog live and die together.
struct AppAndReplies {
  explicit AppAndReplies(App loaded) : replies{tables_reply(loaded)}, app(std::move(loaded)) {}
  CatalogReplies replies;
  runtime::AsyncMutex<App> app;
};

}  // namespace

BlockingThreads blocking_threads(runtime::Runtime& rt) {
  return {rt.blocking_pool().get_executor(), rt.paced_pool().get_executor()};
}

WebState make_web_state(App app, std::optional<ConnectionConfig> config, BlockingThreads threads) {
  auto both = std::make_shared<AppAndReplies>(std::move(app));
  // What building the replies of a large catalog freed goes back, as the load's did.
  runtime::trim_heaps();
  return WebState{
      std::shared_ptr<runtime::AsyncMutex<App>>(both, &both->app),
      std::make_shared<runtime::AsyncMutex<std::optional<ConnectionConfig>>>(std::move(config)),
      std::move(threads.statements), std::move(threads.exports),
      std::shared_ptr<CatalogReplies>(both, &both->replies)};
}

asio::awaitable<std::optional<std::string>> ensure_connected(WebState state, std::stop_token left) {
  {
    // Shared: once a catalog is loaded, requests pass here side by side.
    auto app = co_await state.app->lock_shared(left);
    if (!app) co_return std::string(CLIENT_LEFT);
    if ((*app)->catalog) co_return std::nullopt;
  }
  std::optional<ConnectionConfig> config;
  {
    auto stored = co_await state.config->lock();
    config = *stored;
  }
  if (!config) co_return std::string("No connection config");

  // Held for the whole attempt: waiting requests queue behind it in arrival order and
  // do not look for a catalog again, each makes its own attempt.
  auto app = co_await state.app->lock(left);
  if (!app) co_return std::string(CLIENT_LEFT);
  std::optional<std::string> failure;
  try {
    co_await run_blocking(state.blocking, [&, a = &**app] {
      a->connect(*config);
      state.replies->tables = tables_reply(*a);
      runtime::trim_heaps();
    });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  co_return failure;
}

void trim_heaps_after_large_reply(std::size_t reply_bytes) {
  constexpr std::size_t LARGE = 4u << 20;
  if (reply_bytes >= LARGE) runtime::trim_heaps();
}

std::shared_ptr<Cancellation> cancel_when_client_leaves(const http::Request& request) {
  auto cancel = std::make_shared<Cancellation>();
  request.on_client_gone([cancel] { cancel->request(); });
  return cancel;
}

http::Response error_response(std::string_view text, unsigned status) {
  return http::json(nlohmann::json{{"error", std::string(text)}}, status);
}

http::Response client_left_reply() { return error_response(CLIENT_LEFT, 503); }

}  // namespace fw::api
