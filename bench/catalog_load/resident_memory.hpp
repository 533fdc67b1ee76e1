#pragma once
// The program itself run in one of its front ends against a database, and how much
// memory it holds once the catalog is loaded and it waits for input.
#include <string>

#include "app/catalog.hpp"

namespace bench {

enum class FrontEnd { Terminal, Web };

// Starts the program (`binary`) in `front_end` against `cfg`, waits until it has loaded
// the catalog (the terminal's first frame is drawn; the web server answers /api/info
// with `tables` tables), reads its resident size, ends it and returns the size in MB.
// Exits with a message when the program does not get there within a minute.
double resident_mb_at_rest(const std::string& binary, FrontEnd front_end,
                           const fw::ConnectionConfig& cfg, std::size_t tables);

}  // namespace bench
