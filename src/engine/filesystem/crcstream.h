#pragma once

// Folding the bytes of a stream into a CRC state.

#include "engine/base/crc.h"
#include "engine/filesystem/bytestream.h"

namespace fs
{
// Folds the whole stream, from its start, into `state` in blocks of 4096 bytes; the stream is
// left at its end. False when the stream could not be read to its end (what was read before
// the failure has been folded in).
bool CRCAddStream(CRC& state, ByteStream& stream);
}  // namespace fs
