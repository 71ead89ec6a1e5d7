#include "game/gamemod/simulation/propertybags/savedtarget.h"

#include <string>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"

void WriteSavedTarget(fs::ByteStreamAdapter& out, const Target& target)
{
    std::vector<uint8_t> packed;
    base::ByteWriter writer(packed);
    target.PackTarget(writer);
    out.WriteUInt32(static_cast<uint32_t>(packed.size()));
    out.WriteBytes(packed.data(), packed.size());
}

Target ReadSavedTarget(fs::ByteStreamAdapter& in, const char* owner)
{
    const uint32_t size = in.ReadUInt32();
    if (size > kMaxSavedTargetBytes)
    {
        throw fs::Chunky::Exception(std::string(owner) + ": target too long");
    }
    std::vector<uint8_t> packed(size);
    in.ReadBytes(packed.data(), packed.size());
    base::ByteReader reader(packed);
    Target target;
    if (!target.UnpackTarget(reader))
    {
        throw fs::Chunky::Exception(std::string(owner) + ": damaged target");
    }
    return target;
}
