#pragma once
// The environment variables libpq reads on its own.

namespace fw::pg {

// Unsets every variable libpq would take a connection value from (PGHOSTADDR, PGPASSWORD,
// PGOPTIONS, PGSSLMODE, ...), those it puts into every login whatever the keywords say
// (PGDATESTYLE, PGTZ, PGGEQO) and those naming a service or its file. Connections are then
// made from the caller's values only. `unsetenv` races with any thread's `getenv`, so this
// runs once at process start, before any thread exists.
void unset_libpq_environment();

}  // namespace fw::pg
