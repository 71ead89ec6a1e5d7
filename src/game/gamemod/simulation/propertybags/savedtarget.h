#pragma once

// Points, targets and id lists inside save chunks. A point is three floats, x, y, z. A list of
// object ids is its count (uint32), then each id (uint32).
//
// A target inside a save chunk: its packed size, then the packed bytes, and for an entity,
// squad or player target the position it holds (three floats; older saves lack them). Readers
// refuse a packed size over kMaxSavedTargetBytes and a target that does not unpack or has
// other bytes after it, naming the owner.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/filesystem/bytestreamadapter.h"

namespace fs
{
class Chunky;
class ChunkId;
}  // namespace fs

class PropertyBagGroup;

inline constexpr size_t kMaxSavedTargetBytes = 64;
// A blueprint group reference: its type (int32, -1 for none) and id (uint32).
inline constexpr uint32_t kSavedGroupRefBytes = 8;

void WriteSavedPoint(fs::ByteStreamAdapter& out, const Math::Vector3f& point);
Math::Vector3f ReadSavedPoint(fs::ByteStreamAdapter& in);
bool IsFinitePoint(const Math::Vector3f& point);

void WriteSavedTarget(fs::ByteStreamAdapter& out, const Target& target);
// Throws fs::Chunky::Exception "<owner>: target too long" or "<owner>: damaged target".
Target ReadSavedTarget(fs::ByteStreamAdapter& in, const char* owner);

// A count of items of at least `minItemBytes` bytes each, refused (fs::Chunky::Exception naming
// `what`) above `limit` or beyond what the chunk holds.
uint32_t ReadSavedCount(fs::Chunky& chunky, uint64_t minItemBytes, uint32_t limit,
                        const char* what);

// The next chunk is the data chunk `id` (an optional chunk of newer saves); nothing is read.
bool NextIsDataChunk(fs::Chunky& chunky, fs::ChunkId id);
// The next chunk is the folder `id`; nothing is read.
bool NextIsFolderChunk(fs::Chunky& chunky, fs::ChunkId id);

// An optional data chunk that later saves added: false (nothing read) when the next chunk is
// not that data chunk (an older save); else the chunk is open for reading, or, for another
// version, fs::Chunky::Exception "<id>: unknown version".
bool OpenOptionalDataChunk(fs::Chunky& chunky, const char* id, uint32_t version);

void WriteSavedIDs(fs::ByteStreamAdapter& out, const std::vector<uint32_t>& ids);
// Refused (fs::Chunky::Exception naming `what`) for a count beyond what the chunk holds and,
// for a list that names each object once (`eachOnce`), for an id that stands in it twice.
std::vector<uint32_t> ReadSavedIDs(fs::Chunky& chunky, const char* what, bool eachOnce);

void WriteSavedGroupRef(fs::ByteStreamAdapter& out, const PropertyBagGroup* group);
// Null for none and for a group the blueprint database no longer has.
const PropertyBagGroup* ReadSavedGroupRef(fs::ByteStreamAdapter& in);
