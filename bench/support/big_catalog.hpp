#pragma once
// A catalog as a large database shows it, built in memory for the terminal UI's
// benchmarks: one relation in twenty a view, tables of 5 to 20 columns whose names mix
// ones that recur everywhere (id, name, created_at, ...) with ones of their own.
#include "app/catalog.hpp"

namespace bench {

fw::Catalog big_catalog(int relations);

}  // namespace bench
