#pragma once

// The throwing form of the 'ACTN' reader, for the readers of files and folders that hold
// actions: refused input throws the chunk or stream exception. `out` is changed only on success.

#include "shared/dataconditionaction/dcaaction.h"

namespace dca
{
void ReadActionChunk(fs::Chunky& chunky, Action& out);
}  // namespace dca
