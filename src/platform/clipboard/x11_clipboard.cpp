#include "platform/clipboard/x11_clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runtime/panic.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw::clipboard::detail {

namespace {

using Clock = std::chrono::steady_clock;
using Text = std::shared_ptr<const std::string>;

// How long set_text waits for the server to confirm the selection is ours.
constexpr auto CLAIM_TIMEOUT = std::chrono::seconds(5);
// An INCR reader that stops taking chunks for this long is given up.
constexpr auto TRANSFER_TIMEOUT = std::chrono::seconds(15);
// How long closing waits for a clipboard manager to take its copy of the text.
constexpr auto SAVE_TIMEOUT = std::chrono::seconds(3);

std::atomic<EventProbe> event_probe{nullptr};

struct FreeEvent {
  void operator()(xcb_generic_event_t* event) const { std::free(event); }
};

struct Atoms {
  xcb_atom_t clipboard, targets, timestamp, utf8_string, text, text_plain, text_plain_utf8, incr,
      stamp, multiple, atom_pair, manager, save_targets, saved;
};

bool intern_atoms(xcb_connection_t* conn, Atoms& atoms) {
  struct Entry {
    const char* name;
    xcb_atom_t* slot;
  };
  const std::array<Entry, 14> entries{{
      {"CLIPBOARD", &atoms.clipboard},
      {"TARGETS", &atoms.targets},
      {"TIMESTAMP", &atoms.timestamp},
      {"UTF8_STRING", &atoms.utf8_string},
      {"TEXT", &atoms.text},
      {"text/plain", &atoms.text_plain},
      {"text/plain;charset=utf-8", &atoms.text_plain_utf8},
      {"INCR", &atoms.incr},
      // A property on our own window, touched only to learn the server's time.
      {"_CLIPBOARD_WRITER_STAMP", &atoms.stamp},
      {"MULTIPLE", &atoms.multiple},
      {"ATOM_PAIR", &atoms.atom_pair},
      // The clipboard manager convention: its owner keeps copies of what others offer.
      {"CLIPBOARD_MANAGER", &atoms.manager},
      {"SAVE_TARGETS", &atoms.save_targets},
      {"_CLIPBOARD_WRITER_SAVED", &atoms.saved},
  }};
  std::array<xcb_intern_atom_cookie_t, entries.size()> cookies;
  for (size_t i = 0; i < entries.size(); ++i) {
    cookies[i] = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(entries[i].name)),
                                 entries[i].name);
  }
  bool ok = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookies[i], nullptr);
    if (reply) *entries[i].slot = reply->atom;
    ok = ok && reply && reply->atom != XCB_ATOM_NONE;
    std::free(reply);
  }
  return ok;
}

// One INCR transfer in progress: the requestor deletes the property to ask for more.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  Text data;
  size_t offset;
  Clock::time_point last_activity;
};

class X11Clipboard final : public Clipboard {
 public:
  X11Clipboard(xcb_connection_t* conn, xcb_window_t window, const Atoms& atoms, size_t chunk,
               int wake_read, int wake_write)
      : conn_(conn),
        window_(window),
        atoms_(atoms),
        chunk_(chunk),
        wake_read_(wake_read),
        wake_write_(wake_write) {
    thread_ = std::thread([this] { run(); });
  }

  ~X11Clipboard() override {
    stop_ = true;
    char byte = 0;
    while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    // A copy outlives the program, as it does everywhere else on a desktop.
    if (text_ && !xcb_connection_has_error(conn_) && !hand_to_manager()) keep_serving();
    // Closing the connection also destroys our window and gives up the selection.
    xcb_disconnect(conn_);
    ::close(wake_read_);
    ::close(wake_write_);
  }

  void set_text(std::string_view text) override {
    std::lock_guard serial(claim_mutex_);
    uint64_t seq;
    {
      std::lock_guard lock(mutex_);
      if (broken_) throw broken();
      pending_ = std::make_shared<const std::string>(text);
      seq = ++pending_seq_;
    }
    // A zero-length append makes the server send a PropertyNotify carrying its current
    // time; the thread claims the selection with that time, not with CurrentTime.
    // The server may be gone: the write then fails with EPIPE (SIGPIPE is ignored).
    xcb_change_property(conn_, XCB_PROP_MODE_APPEND, window_, atoms_.stamp, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(conn_);

    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, CLAIM_TIMEOUT, [&] { return done_seq_ >= seq || broken_; });
    if (done_seq_ >= seq) {
      if (!claim_ok_) {
        throw Error(Error::Kind::Refused, "The X server did not give this program the clipboard.");
      }
      return;
    }
    if (pending_seq_ == seq) pending_.reset();
    if (broken_) throw broken();
    throw Error(Error::Kind::Timeout, "The X server did not answer the clipboard request in time.");
  }

  std::string_view backend_name() const noexcept override { return "X11"; }

 private:
  // Why the serving thread is gone; called with mutex_ held.
  Error broken() const {
    if (thread_failed_)
      return Error::unknown("the clipboard's serving thread stopped on an internal error");
    return Error(Error::Kind::ConnectionLost, "The connection to the X server was lost.");
  }

  void run() {
    // Like any other task: what escapes goes to the panic hook (which restores the
    // terminal and reports it), and only the clipboard stops working.
    bool failed = false;
    try {
      serve([this] { return stop_.load(); });
    } catch (...) {
      runtime::run_panic_hook(runtime::panic_info_from_current_exception());
      failed = true;
    }
    std::lock_guard lock(mutex_);
    thread_failed_ = failed;
    if (!stop_) broken_ = true;
    cv_.notify_all();
  }

  // Answers the server's events until `done` holds or the connection fails.
  template <typename Done>
  void serve(Done done, Clock::time_point deadline = Clock::time_point::max()) {
    const int xfd = xcb_get_file_descriptor(conn_);
    while (true) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        const std::unique_ptr<xcb_generic_event_t, FreeEvent> owned(event);
        handle(event);
      }
      if (xcb_connection_has_error(conn_)) break;
      xcb_flush(conn_);
      expire_transfers();
      // After the events that came: a selection lost just now is seen before we stop.
      if (done()) break;

      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
      int timeout_ms = transfers_.empty() ? -1 : 1000;
      if (deadline != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int left_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0)) + 1;
        timeout_ms = timeout_ms < 0 ? left_ms : std::min(timeout_ms, left_ms);
      }
      if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) break;
      if (fds[1].revents) {
        char buf[64];
        while (::read(wake_read_, buf, sizeof buf) > 0) {
        }
      }
    }
  }

  // Asks a clipboard manager, when one runs, to keep a copy of the text (SAVE_TARGETS),
  // and serves its requests meanwhile. True once it has taken the text or the clipboard.
  bool hand_to_manager() {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        conn_, xcb_get_selection_owner(conn_, atoms_.manager), nullptr);
    const bool running = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (!running) return false;
    saved_.reset();
    xcb_convert_selection(conn_, window_, atoms_.manager, atoms_.save_targets, atoms_.saved,
                          owned_since_);
    xcb_flush(conn_);
    const auto deadline = Clock::now() + SAVE_TIMEOUT;
    serve([&] { return saved_.has_value() || !text_ || Clock::now() >= deadline; }, deadline);
    return saved_.value_or(false) || !text_;
  }

  // Hands the selection to a process of its own that serves it until another program
  // takes the clipboard. That process shares our connection, so the window that owns
  // the selection stays; it keeps no other file of ours (the terminal, sockets) open,
  // and the terminal's signals do not reach it.
  void keep_serving() {
    const int xfd = xcb_get_file_descriptor(conn_);
    const pid_t middle = ::fork();
    if (middle < 0) return;  // the copy goes with us, as it did before
    if (middle == 0) {
      // The server's parent leaves at once, so init adopts it and nobody waits for it.
      if (::fork() == 0) serve_alone(xfd);
      ::_exit(0);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Our end only: xcb_disconnect shuts the socket down, which would end theirs too, so
    // it is given a pipe of ours in the socket's place.
    ::dup2(wake_read_, xfd);
  }

  [[noreturn]] void serve_alone(int xfd) {
    ::setsid();
    const int null_fd = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && null_fd >= 0; ++fd) ::dup2(null_fd, fd);
    std::array<int, 3> keep{xfd, wake_read_, wake_write_};
    std::sort(keep.begin(), keep.end());
    unsigned from = 3;
    for (const int fd : keep) {
      if (fd < static_cast<int>(from)) continue;
      if (fd > static_cast<int>(from)) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
      from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
    // The program's handlers restore a terminal this process does not have.
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                          SIGWINCH, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
      std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    int code = 0;
    try {
      // Transfers already started finish first.
      serve([this] { return !text_ && transfers_.empty(); });
    } catch (...) {
      code = 1;
    }
    // Not exit(): the program's own exit handlers are not this process's to run.
    ::_exit(code);
  }

  void handle(xcb_generic_event_t* event) {
    if (const EventProbe probe = event_probe.load()) probe(event->response_type & ~0x80);
    switch (event->response_type & ~0x80) {
      case 0: on_error(*reinterpret_cast<xcb_generic_error_t*>(event)); break;
      case XCB_SELECTION_REQUEST:
        on_selection_request(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        break;
      case XCB_SELECTION_CLEAR: {
        auto& clear = *reinterpret_cast<xcb_selection_clear_event_t*>(event);
        // Someone else copied: stop offering our text (transfers already started finish).
        if (clear.selection == atoms_.clipboard && clear.owner == window_) text_.reset();
        break;
      }
      case XCB_PROPERTY_NOTIFY:
        on_property_notify(*reinterpret_cast<xcb_property_notify_event_t*>(event));
        break;
      case XCB_SELECTION_NOTIFY: {
        // A clipboard manager's answer: the property is None when it kept nothing.
        auto& notify = *reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (notify.selection == atoms_.manager && notify.target == atoms_.save_targets)
          saved_ = notify.property != XCB_ATOM_NONE;
        break;
      }
      default: break;
    }
  }

  void on_error(const xcb_generic_error_t& error) {
    // Unchecked requests to a requestor's window fail when that window is gone.
    if (error.error_code == XCB_WINDOW) {
      xcb_window_t gone = reinterpret_cast<const xcb_window_error_t&>(error).bad_value;
      std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == gone; });
    }
  }

  void on_property_notify(const xcb_property_notify_event_t& event) {
    if (event.window == window_) {
      if (event.atom == atoms_.stamp && event.state == XCB_PROPERTY_NEW_VALUE) claim(event.time);
      return;
    }
    if (event.state != XCB_PROPERTY_DELETE) return;
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
      return t.requestor == event.window && t.property == event.atom;
    });
    if (it == transfers_.end()) return;
    Transfer& t = *it;
    const size_t n = std::min(chunk_, t.data->size() - t.offset);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                        static_cast<uint32_t>(n), t.data->data() + t.offset);
    t.last_activity = Clock::now();
    if (n == 0) {
      // The zero-length chunk just written ends the transfer.
      xcb_window_t requestor = t.requestor;
      transfers_.erase(it);
      stop_watching(requestor);
    } else {
      t.offset += n;
    }
  }

  void claim(xcb_timestamp_t time) {
    Text pending;
    uint64_t seq;
    {
      std::lock_guard lock(mutex_);
      pending = std::move(pending_);
      pending_.reset();
      seq = pending_seq_;
    }
    if (!pending) return;
    xcb_set_selection_owner(conn_, window_, atoms_.clipboard, time);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        conn_, xcb_get_selection_owner(conn_, atoms_.clipboard), nullptr);
    const bool answered = reply != nullptr;
    const bool ok = answered && reply->owner == window_;
    std::free(reply);
    // No answer because the server is gone: the loop reports that as a lost connection.
    if (!answered && xcb_connection_has_error(conn_)) return;
    if (ok) {
      text_ = std::move(pending);
      owned_since_ = time;
    } else {
      text_.reset();
    }
    std::lock_guard lock(mutex_);
    done_seq_ = seq;
    claim_ok_ = ok;
    cv_.notify_all();
  }

  void on_selection_request(const xcb_selection_request_event_t& request) {
    // Obsolete clients leave the property empty and mean the target's name.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool ok = false;
    // Requests from before we took the selection are not ours to answer.
    const bool in_time = request.time == XCB_CURRENT_TIME || request.time >= owned_since_;
    if (request.selection == atoms_.clipboard && text_ && in_time) {
      ok = convert(request.requestor, request.target, property);
    }

    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = ok ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(conn_);
  }

  bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (target == atoms_.targets) {
      const xcb_atom_t list[] = {atoms_.targets,         atoms_.timestamp, atoms_.utf8_string,
                                 XCB_ATOM_STRING,        atoms_.text,      atoms_.text_plain,
                                 atoms_.text_plain_utf8, atoms_.multiple};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          std::size(list), list);
      return true;
    }
    if (target == atoms_.multiple) return convert_multiple(requestor, property);
    if (target == atoms_.timestamp) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32,
                          1, &owned_since_);
      return true;
    }
    if (target == XCB_ATOM_STRING) {
      send_text(requestor, property, XCB_ATOM_STRING,
                std::make_shared<const std::string>(utf8_to_latin1(*text_)));
      return true;
    }
    if (target == atoms_.utf8_string || target == atoms_.text_plain ||
        target == atoms_.text_plain_utf8 || target == atoms_.text) {
      // TEXT lets the owner choose the encoding: UTF-8 loses nothing.
      send_text(requestor, property, target == atoms_.text ? atoms_.utf8_string : target, text_);
      return true;
    }
    return false;
  }

  // Several conversions in one request (clipboard managers ask so): pairs of a target and
  // a property on the requestor's window; a pair that cannot be converted gets None.
  bool convert_multiple(xcb_window_t requestor, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn_,
        xcb_get_property(conn_, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
        nullptr);
    if (reply == nullptr) return false;
    std::vector<xcb_atom_t> pairs;
    if (reply->format == 32) {
      const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      pairs.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    if (pairs.size() < 2) return false;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const bool done = pairs[i] != atoms_.multiple && pairs[i + 1] != XCB_ATOM_NONE &&
                        convert(requestor, pairs[i], pairs[i + 1]);
      if (!done) pairs[i + 1] = XCB_ATOM_NONE;
    }
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atom_pair, 32,
                        static_cast<uint32_t>(pairs.size()), pairs.data());
    return true;
  }

  void send_text(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, Text data) {
    if (data->size() <= chunk_) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<uint32_t>(data->size()), data->data());
      return;
    }
    // Too large for one request: announce INCR and send chunks as the requestor deletes
    // the property. Watch its window before it can see the announcement.
    std::erase_if(transfers_, [&](const Transfer& t) {
      return t.requestor == requestor && t.property == property;
    });
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(conn_, requestor, XCB_CW_EVENT_MASK, &mask);
    // The announced size is a lower bound, so a huge text is announced as the largest value.
    const uint32_t size =
        static_cast<uint32_t>(std::min<size_t>(data->size(), std::numeric_limits<uint32_t>::max()));
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1,
                        &size);
    transfers_.push_back({requestor, property, type, std::move(data), 0, Clock::now()});
  }

  void stop_watching(xcb_window_t requestor) {
    const bool still_used =
        std::any_of(transfers_.begin(), transfers_.end(),
                    [&](const Transfer& t) { return t.requestor == requestor; });
    if (still_used) return;
    const uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(conn_, requestor, XCB_CW_EVENT_MASK, &mask);
  }

  void expire_transfers() {
    const auto now = Clock::now();
    std::vector<xcb_window_t> dropped;
    std::erase_if(transfers_, [&](const Transfer& t) {
      if (now - t.last_activity < TRANSFER_TIMEOUT) return false;
      dropped.push_back(t.requestor);
      return true;
    });
    for (xcb_window_t w : dropped) stop_watching(w);
  }

  xcb_connection_t* const conn_;
  const xcb_window_t window_;
  const Atoms atoms_;
  const size_t chunk_;
  const int wake_read_;
  const int wake_write_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  std::mutex claim_mutex_;  // one set_text at a time
  std::mutex mutex_;        // guards the fields below up to the thread's own
  std::condition_variable cv_;
  Text pending_;
  uint64_t pending_seq_ = 0;
  uint64_t done_seq_ = 0;
  bool claim_ok_ = false;
  bool broken_ = false;
  bool thread_failed_ = false;

  // Used by the thread only.
  Text text_;  // what we offer; empty while another program owns the selection
  xcb_timestamp_t owned_since_ = 0;
  std::vector<Transfer> transfers_;
  std::optional<bool> saved_;  // a clipboard manager's answer, once it came
};

}  // namespace

void set_event_probe(EventProbe probe) { event_probe.store(probe); }

Handle open_x11(const char* display) {
  int screen_number = 0;
  xcb_connection_t* conn = xcb_connect(display, &screen_number);
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(conn);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  Atoms atoms{};
  int wake[2];
  if (!it.rem || !intern_atoms(conn, atoms) || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    xcb_disconnect(conn);
    return nullptr;
  }

  // An unmapped window that owns the selection and receives our own property changes.
  const xcb_window_t window = xcb_generate_id(conn);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_void_cookie_t made = xcb_create_window_checked(
      conn, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* error = xcb_request_check(conn, made)) {
    std::free(error);
    ::close(wake[0]);
    ::close(wake[1]);
    xcb_disconnect(conn);
    return nullptr;
  }

  // Property data must fit one request of the core protocol's size (in 4-byte units),
  // less the ChangeProperty header; anything larger goes by INCR.
  const size_t chunk = static_cast<size_t>(setup->maximum_request_length) * 4 - 24;
  try {
    return std::make_unique<X11Clipboard>(conn, window, atoms, chunk, wake[0], wake[1]);
  } catch (...) {
    ::close(wake[0]);
    ::close(wake[1]);
    xcb_disconnect(conn);
    throw;
  }
}

std::string utf8_to_latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const utf8::Char c = utf8::decode_replacing(text, i);
    out += c.code_point < 0x100 ? static_cast<char>(c.code_point) : '?';
    i += c.size;
  }
  return out;
}

}  // namespace fw::clipboard::detail
