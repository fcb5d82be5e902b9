#pragma once

#include "usecases/ExportRecorder.h"
#include "usecases/UiPort.h"
#include "platform/FileSystem.h"

namespace cardgen {

// The window's export: asks for a path, then writes the output box's bytes there
// whole or not at all, and tells the user how it went.
void exportList(UiPort& port);
// The same over the given file system calls.
void exportList(UiPort& port, FileSystem& fileSystem);
// The same, and a written list goes to the recorder as the batch the output box
// holds; the recorder's message follows the export's.
void exportList(UiPort& port, FileSystem& fileSystem, ExportRecorder& recorder, const IssuedBatch& batch);

} // namespace cardgen
