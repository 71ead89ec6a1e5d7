#pragma once

// Helpers the controller chunks share: versions, names and optional curve channels.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "game/nis/curvechannel.h"

namespace NIS::ControllerChunks
{
inline constexpr uint32_t kVersion = 1000;

// Enters the folder `id` and refuses a version other than `version`.
void ReadFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t version = kVersion);
void ReadData(fs::Chunky& chunky, fs::ChunkId id, uint32_t version = kVersion);

// A name: its text, read back into a 1024-byte buffer (at most 1023 characters kept).
void WriteName(fs::ByteStreamAdapter& out, Dictionary::Key name);
Dictionary::Key ReadName(fs::ByteStreamAdapter& in);

// A float read from a chunk that must be a finite number.
float ReadFinite(fs::ByteStreamAdapter& in, const char* what);

// A curve channel's folder; a missing channel is written as an empty one.
void SaveCurve(fs::Chunky& chunky, const CurveChannel* channel);
}  // namespace NIS::ControllerChunks
