#include "api/web_state.hpp"

#include <nlohmann/json.hpp>

namespace fw::api {

WebState make_web_state(App app, std::optional<ConnectionConfig> config, asio::any_io_executor blocking) {
  return WebState{std::make_shared<runtime::AsyncMutex<App>>(std::move(app)),
                  std::make_shared<runtime::AsyncMutex<std::optional<ConnectionConfig>>>(std::move(config)),
                  std::move(blocking)};
}

asio::awaitable<std::optional<std::string>> ensure_connected(WebState state) {
  {
    auto app = co_await state.app->lock();
    if (app->catalog) co_return std::nullopt;
  }
  std::optional<ConnectionConfig> config;
  {
    auto stored = co_await state.config->lock();
    config = *stored;
  }
  if (!config) co_return std::string("No connection config");

  // Held for the whole attempt: waiting requests queue behind it in arrival order and
  // do not look for a catalog again, each makes its own attempt.
  auto app = co_await state.app->lock();
  std::optional<std::string> failure;
  try {
    co_await run_blocking(state.blocking, [&] { app->connect(*config); });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  co_return failure;
}

http::Response error_response(std::string_view text, unsigned status) {
  return http::json(nlohmann::json{{"error", std::string(text)}}, status);
}

}  // namespace fw::api
