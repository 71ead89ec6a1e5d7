#pragma once

// The readers of stream chunks older than the controller form (stream folder versions below
// 2000). Such a folder holds its kind's loose fields in a 'DATA' chunk and its channels by name
// (see legacychannels.h); each reader builds a stream of the current form from it: the kind's
// info with its default controllers, into which the old channels are copied. Atmosphere and
// Movie have no older form. Nothing writes these chunks.
//
// The folders, after their DATA chunk (fields in order; strings of at most 1023 bytes kept):
//   'ACTR' 1002: id, unused uint32, blueprint, name, bool snap, bool remain; from version 1002
//                FOLD 'REMN' 1000 { the 'AREM' designation }; 'AllC'.
//   'ANIM' 1001: id, unused uint32, blueprint, name, 12 floats of a transform; 'AllC'.
//   'CMRA' 1003: id (data below 1001: a further unused uint32), name; 'AllC' (version 1000:
//                ten 'CUCH' curves instead); optional FOLD 'Conn' 1000 { 'SCON' }; from
//                version 1003 'FLST'.
//   'CCUT' 1001, 'FADE' 1001, 'POST' 1000, 'SIMT' 1000: id; 'AllC'.
//   'EFCT' 1001: effect name, id, unused uint32, name; 'AllC'.
//   'LCAT' 1001: id, name; 'AllC'; optional 'Conn'; above version 1000 'FLST'.
//   'SOND' 1002: id, name, from data 1001 the group ("Default group"), from data 1002 float
//                fade-in and fade-out (0); above version 1001 'AllC'.

#include <cstdint>
#include <memory>
#include <span>

#include "game/nis/legacychannels.h"
#include "game/nis/stream.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
// The channel-name table of a kind's older folder; empty for the kinds without one.
std::span<const LegacyChannelName> LegacyChannelNames(StreamKind kind);

// Reads the kind's older stream folder that is next and answers the stream built from it;
// keys take their ids from `eventIds` (the process-wide counter when null). Null, with nothing
// read, for Atmosphere and Movie. A malformed, cut-short or over-counted folder throws
// fs::Chunky::Exception and frees everything read.
std::unique_ptr<Stream> LoadOlderStream(StreamKind kind, fs::Chunky& chunky, int32_t* eventIds);
}  // namespace NIS
