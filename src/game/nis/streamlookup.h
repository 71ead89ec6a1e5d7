#pragma once

// Finding the stream or instance that an event names (the locator of a point trigger or an
// explosion, the camera of a cut): names compare without regard to ASCII letter case.

#include <string_view>
#include <vector>

#include "engine/util/dictionary.h"

namespace NIS
{
class Cinematic;
class Stream;
class StreamInstance;

// The cinematic's list of the streams of kind `kind` (its type key); null when it has none.
const std::vector<Stream*>* FindKindStreams(const Cinematic* cinematic, Dictionary::Key kind);

// The first stream of that kind whose info name equals `name`; null for a null cinematic, an
// empty name, a kind the cinematic has no stream of, or no such stream.
Stream* FindStreamByName(std::string_view name, Dictionary::Key kind, const Cinematic* cinematic);

// Whether the instance's stream has that name; false for a null instance or one without a
// stream.
bool InstanceHasName(const StreamInstance* instance, std::string_view name);
}  // namespace NIS
