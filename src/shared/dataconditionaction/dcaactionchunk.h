#pragma once

// The throwing form of the 'ACTN' reader, for the readers of folders that hold actions: damaged
// input throws the chunk or stream exception; a chunk of a version it does not know is passed
// over whole and gives false. `out` is changed only on success.

#include "shared/dataconditionaction/dcaaction.h"

namespace dca
{
bool ReadActionChunk(fs::Chunky& chunky, Action& out);
}  // namespace dca
