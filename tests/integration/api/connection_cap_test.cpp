// A flood of idle connections: the server holds at most its cap of them, the rest wait in
// the listen backlog, so it never runs out of file descriptors and serves again as soon
// as the flood ends. Run against the real program with a low descriptor limit.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "api/web_server.hpp"
#include "http_client.hpp"
#include "run_process.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Without the cap a flood this size uses up the descriptors of a process limited to 256.
constexpr int FLOOD = 400;
constexpr rlim_t DESCRIPTOR_LIMIT = 256;

struct Program {
  pid_t pid = -1;
  std::string err_path;
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!err_path.empty()) std::filesystem::remove(err_path);
  }
  std::string err() const {
    std::ifstream in(err_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

void start(Program& p, std::uint16_t port) {
  const auto argv = fernwhistle_with_db({"--ui", "--listen", std::to_string(port)});
  p.err_path =
      (std::filesystem::temp_directory_path() / ("fw-cap-" + std::to_string(getpid()) + ".err"))
          .string();
  p.pid = fork();
  if (p.pid == 0) {
    rlimit limit{DESCRIPTOR_LIMIT, DESCRIPTOR_LIMIT};
    setrlimit(RLIMIT_NOFILE, &limit);
    const int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

int open_descriptors(pid_t pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++n;
  return n;
}

TEST(ConnectionCap, FloodWaitsInTheBacklogAndNeverBreaksAccepts) {
  FW_REQUIRE_DB();
  const std::uint16_t port = free_port();
  Program program;
  start(program, port);
  ASSERT_TRUE(wait_for_port(port));
  ASSERT_EQ(http_get(port, "/api/info").status, 200u);
  const int idle = open_descriptors(program.pid);

  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> flood;
  for (int i = 0; i < FLOOD; ++i) {
    flood.emplace_back(io);
    flood.back().connect({boost::asio::ip::make_address("127.0.0.1"), port});
  }
  // A request behind the flood waits for a free place rather than failing.
  auto behind = std::async(std::launch::async, [port] { return http_get(port, "/api/info"); });
  std::this_thread::sleep_for(1s);
  const int held = open_descriptors(program.pid);
  EXPECT_LE(held - idle, static_cast<int>(api::MAX_CLIENT_CONNECTIONS)) << "descriptors: " << held;
  EXPECT_EQ(behind.wait_for(0s), std::future_status::timeout) << "a place was free after all";

  const auto ended = Clock::now();
  flood.clear();
  ASSERT_EQ(behind.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(behind.get().status, 200u);
  EXPECT_LT(Clock::now() - ended, 5s);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(http_get(port, "/").status, 200u) << i;
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "the server ended";
  EXPECT_EQ(program.err().find("rror"), std::string::npos) << program.err();
}

}  // namespace
}  // namespace fw::test
