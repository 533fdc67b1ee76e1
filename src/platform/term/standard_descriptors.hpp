#pragma once
// Standard input, output and error as the program relies on them: the terminal UI draws
// on descriptor 2, error lines go there, keys come from 0.

namespace fw::term {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (started with
// `2>&-`, say), so that no socket, pipe or file opened later takes one of them: the
// screen would be written into it. Call at start, before anything opens a descriptor.
// Throws std::system_error when /dev/null cannot be opened.
void open_closed_standard_descriptors();

}  // namespace fw::term
