// Fuzz target: NotificationText::Load over fuzzed bytes, record after record. A load either
// refuses (the record unchanged) or gives a record whose save reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/propertybags/notificationtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Open(size);
    stream.Write(data, size);
    stream.Seek(0);
    fs::ByteStreamAdapter in(stream);
    for (int i = 0; i < 8; ++i)
    {
        NotificationText text;
        text.icon = "kept";
        if (!text.Load(in))
        {
            if (text.icon != "kept" || !text.text.IsEmpty())
            {
                std::abort();
            }
            return 0;
        }
        if (text.icon.size() > NotificationText::kMaxIconLength)
        {
            std::abort();
        }
        fs::RamStream copy;
        copy.Open(0);
        fs::ByteStreamAdapter out(copy);
        text.Save(out);
        copy.Seek(0);
        fs::ByteStreamAdapter back(copy);
        NotificationText again;
        if (!again.Load(back) || again.icon != text.icon || again.text.GetID() != text.text.GetID())
        {
            std::abort();
        }
    }
    return 0;
}
