#pragma once

#include "core/UiPort.h"
#include "export/FileSystem.h"

namespace cardgen {

// The window's export: asks for a path, then writes the output box's bytes there
// whole or not at all, and tells the user how it went.
void exportList(UiPort& port);
// The same over the given file system calls.
void exportList(UiPort& port, FileSystem& fileSystem);

} // namespace cardgen
