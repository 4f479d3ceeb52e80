#pragma once
// A file of lines that several processes append to (both programs, windows and commands,
// may end a run at the same moment), kept to a bounded length by letting its oldest lines
// go. Used for the run history.
#include <cstddef>
#include <string>

namespace platform {

// Appends line (which ends with its "\n") under an exclusive lock on the file, created
// with kNewFileMode when missing and never through a link. A last line torn by a crash is
// ended first, so that this one reads on its own. Once the file holds more than bound
// bytes, the newest lines that fit in half of it are kept. Throws std::runtime_error
// starting "Cannot write <what> \"<path>\": " and the system's reason.
void appendBoundedLine(const std::string& path, const std::string& line, std::size_t bound, const std::string& what);

}  // namespace platform
