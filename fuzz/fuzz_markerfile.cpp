// Fuzz target: the marker file reader. The input is a marker file (text, or binary when it
// starts like one); its markers are filed into a marker bag and grouped. Its first line is also
// tried as a model name. Whatever the input, the reader keeps its lists consistent, and an
// accepted model name stays inside "DATA:" and within the path's length.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "artfilepath.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attrbinary.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/markerfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

void CheckModelName(std::string_view name)
{
    std::string path;
    std::string reason;
    if (!MakeMarkerPath(name, path, reason))
    {
        Check(!reason.empty());
        return;
    }
    CheckAcceptedArtFilePath(path, kMaxMarkerPathLength);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckModelName(text.substr(0, std::min(text.find('\n'), size_t{300})));

    const std::span<const uint8_t> bytes(data, size);
    AttributeTree tree;
    AttrReadError error;
    if (!AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, error))
    {
        return 0;
    }
    MarkerExtInfo bag;
    Check(ReadMarkers(tree, "fuzz", bag));
    PropertyBagGroup group("fuzz", "fuzz", 0, 0);
    bag.PostLoadValidate(group);
    for (size_t i = 0; i < bag.slotMarkers.size(); ++i)
    {
        const SlotMarker& slot = bag.slotMarkers[i];
        Check(slot.index == i);
        Check(slot.group >= 0 && static_cast<size_t>(slot.group) <= i);
        Check(bag.GetSlotMarker(static_cast<uint32_t>(i)) == &slot);
    }
    Check(bag.GetSlotMarker(static_cast<uint32_t>(bag.slotMarkers.size())) == nullptr);
    return 0;
}
