#pragma once

// Points and targets inside save chunks. A point is three floats, x, y, z.
//
// A target inside a save chunk: its packed size, then the packed bytes, and for an entity,
// squad or player target the position it holds (three floats; older saves lack them). Readers
// refuse a packed size over kMaxSavedTargetBytes and a target that does not unpack or has
// other bytes after it, naming the owner.

#include <cstddef>

#include "engine/corvane/target/target.h"
#include "engine/filesystem/bytestreamadapter.h"

namespace fs
{
class Chunky;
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

void WriteSavedGroupRef(fs::ByteStreamAdapter& out, const PropertyBagGroup* group);
// Null for none and for a group the blueprint database no longer has.
const PropertyBagGroup* ReadSavedGroupRef(fs::ByteStreamAdapter& in);
