#pragma once

namespace fw {

// What a connection is for: the settings given at its start follow from it. Every use
// gets floats in their shortest round-trip digits and byte arrays in hex, whatever the
// server, database or role set; the user's own SET still changes them.
enum class SessionUse {
  // The catalog load and the user's own statements: planned as the server is set up to.
  Statements,
  // Pages of a table: scanned from its first block by the one backend, so that LIMIT and
  // OFFSET give the same rows every time for a table nobody changes.
  Reads,
  // As Reads, and dates and intervals in the forms that load back under any setting.
  Export,
};

}  // namespace fw
