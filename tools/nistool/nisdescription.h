#pragma once

// nistool's description reader, file writer and dump (docs/formats/cinematicdescription.md):
// a Lua description run as data becomes a cinematic built with the object model's own
// constructors, written with its own Save; a cinematic file read back is printed as text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NIS
{
class Cinematic;
class StreamFactoryRegistry;
}  // namespace NIS

namespace nistool
{
// The description text (its table `Cinematic`) as a cinematic whose streams are saved through
// `registry`. Null, with `error` naming the entry at fault, when it does not read.
std::unique_ptr<NIS::Cinematic> ReadDescription(std::string_view text, const char* chunkName,
                                                const NIS::StreamFactoryRegistry& registry,
                                                std::string& error);
// The same from a disk path; the error begins with the path.
std::unique_ptr<NIS::Cinematic> ReadDescriptionFile(const std::string& path,
                                                    const NIS::StreamFactoryRegistry& registry,
                                                    std::string& error);

// The cinematic's file bytes; false when a stream cannot be saved.
bool WriteCinematicFile(const NIS::Cinematic& cinematic, std::vector<uint8_t>& out);

// The file's header, streams with their keys and events, and remain-squad entries, one item a
// line.
std::string DumpCinematic(const NIS::Cinematic& cinematic);
}  // namespace nistool
