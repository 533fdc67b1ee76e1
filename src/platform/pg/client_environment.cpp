#include "platform/pg/client_environment.hpp"

#include <libpq-fe.h>

#include <cstdlib>
#include <initializer_list>

namespace fw::pg {

void unset_libpq_environment() {
  // Read outside the keyword table: a service file, the folder it is looked for in, and
  // the settings libpq sends at every login.
  for (const char* name :
       {"PGSERVICE", "PGSERVICEFILE", "PGSYSCONFDIR", "PGDATESTYLE", "PGTZ", "PGGEQO"})
    unsetenv(name);
  PQconninfoOption* options = PQconndefaults();
  if (options == nullptr) return;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->envvar != nullptr) unsetenv(o->envvar);
  }
  PQconninfoFree(options);
}

}  // namespace fw::pg
