#pragma once

namespace fw {

// What a connection is for: the settings given at its start follow from it.
enum class SessionUse {
  // Floats in their shortest round-trip digits and byte arrays in hex, whatever the
  // server, database or role set; the user's own SET still changes them.
  Reads,
  // As Reads, and dates and intervals in the forms that load back under any setting.
  Export,
};

}  // namespace fw
