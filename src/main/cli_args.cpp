#include "main/cli_args.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>
#include <string_view>

#include "app/console_text.hpp"

namespace fw {

namespace {

constexpr const char* DESCRIPTION =
    "A fast PostgreSQL browser for the terminal: browse, query and manage databases from the "
    "terminal";
constexpr const char* VERSION = "0.2.0";

// Ports are plain decimal numbers from 0 to 65535 (no sign, no hex form). The parser
// would read a leading zero as octal ("010" as 8, "08" refused), so the value is
// handed on in its canonical decimal form.
const CLI::Validator PORT_NUMBER(
    [](std::string& value) -> std::string {
      unsigned n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n > 65535) {
        return "'" + value + "' is not a port number (0 to 65535)";
      }
      value = std::to_string(n);
      return {};
    },
    "", "PORT_NUMBER");

// True when argv[i] is an option rather than the value of the option before it ("-P"
// followed by "--ui=x" gives the password "--ui=x").
bool in_option_position(const CLI::App& app, const char* const* argv, int i) {
  bool value_due = false;
  for (int k = 1; k < i; ++k) {
    const std::string_view arg(argv[k]);
    if (value_due) {
      value_due = false;
      continue;
    }
    if (arg == "--") return false;
    auto takes_value = [&](const std::string& name) {
      const CLI::Option* opt = app.get_option_no_throw(name);
      return opt != nullptr && opt->get_items_expected_max() > 0;
    };
    if (arg.starts_with("--")) {
      value_due = arg.find('=') == std::string_view::npos && takes_value(std::string(arg));
    } else if (arg.size() >= 2 && arg[0] == '-') {
      // Short options may be stacked; the first that takes a value takes the rest of the
      // argument, or the next argument when nothing follows it.
      for (std::size_t c = 1; c < arg.size(); ++c) {
        if (takes_value(std::string("-") + arg[c])) {
          value_due = c + 1 == arg.size();
          break;
        }
      }
    }
  }
  return !value_due;
}

}  // namespace

std::unique_ptr<CLI::App> CliArgs::command(CliArgs& into) {
  into = CliArgs{"localhost", 5432, "postgres", "postgres", "", false, 5000};
  auto app = std::make_unique<CLI::App>(DESCRIPTION, "fernwhistle");
  // Help and version are listed after the program's own options.
  app->set_help_flag();
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  app->add_option("-s,--server", into.server, "PostgreSQL hostname or IP")
      ->type_name("SERVER")
      ->capture_default_str();
  app->add_option("-p,--port", into.port, "PostgreSQL port")
      ->type_name("PORT")
      ->transform(PORT_NUMBER)
      ->capture_default_str();
  app->add_option("-d,--database", into.database, "Database name")
      ->type_name("DATABASE")
      ->capture_default_str();
  app->add_option("-u,--user", into.user, "Username")->type_name("USER")->capture_default_str();
  app->add_option("-P,--pass", into.password, "Password")->type_name("PASSWORD");
  app->add_flag("--ui", into.web_ui, "Launch web UI instead of TUI");
  app->add_option("--listen", into.listen, "Port for web UI server (default: 5000)")
      ->type_name("LISTEN")
      ->transform(PORT_NUMBER);
  app->set_help_flag("-h,--help", "Print help");
  app->set_version_flag("-V,--version", std::string("fernwhistle ") + VERSION, "Print version");
  return app;
}

CliArgs CliArgs::parse(int argc, const char* const* argv) {
  CliArgs args;
  auto app = command(args);
  // The usage line names the program by the file name it was started with.
  if (argc > 0 && argv[0] != nullptr) {
    const std::string_view path(argv[0]);
    const std::size_t slash = path.find_last_of('/');
    app->name(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
  }
  try {
    for (int i = 1; i < argc; ++i) {
      // The switch takes no value, not even the "--ui=true" form the parser would allow.
      if (std::string_view(argv[i]).starts_with("--ui=") && in_option_position(*app, argv, i)) {
        throw CLI::ArgumentMismatch("--ui takes no value");
      }
    }
    app->parse(argc, argv);
    const auto ui_count = app->get_option("--ui")->count();
    if (ui_count > 1) throw CLI::ArgumentMismatch("--ui was given more than once");
    args.web_ui = ui_count == 1;
  } catch (const CLI::CallForHelp&) {
    std::cout << app->help();
    std::cout.flush();
    throw CliExit(0);
  } catch (const CLI::CallForVersion& e) {
    std::cout << "fernwhistle " << VERSION << "\n";
    std::cout.flush();
    throw CliExit(0);
  } catch (const CLI::ParseError& e) {
    // The message quotes the arguments, which may hold anything.
    write_console(stderr, "error: " + std::string(e.what()) + "\n\nUsage: " + app->get_name() +
                              " [OPTIONS]\n\nFor more information, try '--help'.\n");
    throw CliExit(2);
  }
  return args;
}

}  // namespace fw
