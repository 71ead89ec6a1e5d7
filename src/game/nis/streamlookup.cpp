/*
 * Finds streams by kind and then by name: the cinematic's kind lists are scanned for the type key,
 * and the matching list is scanned in order for the first equal name.
 */
#include "game/nis/streamlookup.h"

#include "engine/base/asciicase.h"
#include "game/nis/cinematic.h"
#include "game/nis/stream.h"

namespace NIS
{
namespace
{
bool HasName(const Stream& stream, std::string_view name)
{
    const StreamInfo* info = stream.GetInfo();
    const char* own = info != nullptr ? info->GetName() : nullptr;
    // A stream without an info, or whose info has no name, matches nothing.
    return own != nullptr && base::EqualsNoCase(own, name);
}
}  // namespace

const std::vector<Stream*>* FindKindStreams(const Cinematic* cinematic, Dictionary::Key kind)
{
    if (cinematic == nullptr)
    {
        return nullptr;
    }
    for (const Cinematic::KindList& list : cinematic->GetKindLists())
    {
        if (list.first == kind)
        {
            // This points into the cinematic's own list, so it must not outlive that list.
            return &list.second;
        }
    }
    return nullptr;
}

Stream* FindStreamByName(std::string_view name, Dictionary::Key kind, const Cinematic* cinematic)
{
    if (name.empty())
    {
        return nullptr;
    }
    const std::vector<Stream*>* streams = FindKindStreams(cinematic, kind);
    if (streams == nullptr)
    {
        return nullptr;
    }
    for (Stream* stream : *streams)
    {
        // Null entries in a list are skipped and do not end the search.
        if (stream != nullptr && HasName(*stream, name))
        {
            return stream;
        }
    }
    return nullptr;
}

bool InstanceHasName(const StreamInstance* instance, std::string_view name)
{
    return instance != nullptr && instance->GetStream() != nullptr &&
           HasName(*instance->GetStream(), name);
}
}  // namespace NIS
