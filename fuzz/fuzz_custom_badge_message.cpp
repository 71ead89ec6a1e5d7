// Fuzz target: a custom badge message read from arbitrary bytes. A message that reads has
// lengths within the limit and writes back to a payload that reads as the same message; the
// path it names either makes a copy's path inside its owner's folder of the badge folder
// ("badges:<owner id>/<plain .png name>") or none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "fuzzcheck.h"
#include "game/gamemod/mod/custombadgemessage.h"
#include "game/gamemod/mod/teamcolourmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const std::vector<uint8_t> payload(data, data + size);
    CustomBadgeMessage message;
    if (!message.Read(payload))
    {
        return 0;
    }
    Check(message.type == CustomBadgeMessage::kTypeRequest ||
          message.type == CustomBadgeMessage::kTypeBadge);
    Check(message.path.size() <= CustomBadgeMessage::kMaxLength);
    Check(message.data.size() <= CustomBadgeMessage::kMaxLength);
    Check(message.type == CustomBadgeMessage::kTypeBadge || message.data.empty());
    std::vector<uint8_t> written;
    Check(message.Write(written));
    CustomBadgeMessage again;
    Check(again.Read(written) && again == message);

    std::string copy;
    if (TeamColourManager::MakeRemoteBadgePath(message.path, message.ownerID, copy))
    {
        const std::string folder =
            "badges:" + std::to_string(static_cast<int64_t>(message.ownerID)) + "/";
        Check(copy.size() <= 255 && copy.compare(0, folder.size(), folder) == 0);
        const std::string name = copy.substr(folder.size());
        Check(name.size() > 4 && name.find_first_of("/\\:") == std::string::npos);
        Check(base::EqualsNoCase(name.substr(name.size() - 4), ".png"));
    }
    return 0;
}
