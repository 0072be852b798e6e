#pragma once
// Whole-file reads and writes that never destroy what was there.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

// The whole file. Throws EOpenFile ("File not found!" when it does not
// exist, else the system's message).
std::vector<std::uint8_t> readFile(const std::string& path);

// Writes to a temporary file beside the target and renames it over the
// target only after every byte was written and flushed, so a failed save
// leaves an existing file untouched. A symbolic link stays and the file it
// leads to is replaced. A new file gets 0666 less the umask; a replaced file
// keeps its mode, and a file this process may not write is refused as
// writing it in place would be. Throws EWriteFile with the system's message;
// the temporary file is removed on failure.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
// The same with the bytes of the file `from`, read as they are written (a
// file of any size). Throws EOpenFile when `from` cannot be read.
void copyFileAtomically(const std::string& from, const std::string& to);

} // namespace core
