#pragma once

// The achievement events that carry more than the success flag (listener kind 7; the loaded
// event is the plain AchievementEvent of type AET_Loaded): a grant that reached the platform,
// and an achievement's icon.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/network/core/event.h"

namespace Net
{
// Achievement ids keep at most this many characters; two ids equal in them are one.
inline constexpr size_t kMaxAchievementIdLength = 127;

// The id cut to kMaxAchievementIdLength characters (a null id is empty).
std::string CutAchievementId(const char* id);

class AchievementGrantedEvent : public AchievementEvent
{
public:
    AchievementGrantedEvent(const char* achievementId, bool success)
        : AchievementEvent(AET_Granted, success ? 1 : 0), id(CutAchievementId(achievementId))
    {
    }

    std::string id;
};

// An achievement's icon: row by row 8-bit RGBA pixels, `bufferSize` bytes (width * height * 4)
// or none. A copy has its own pixels.
class AchievementIconRecord
{
public:
    AchievementIconRecord() = default;
    AchievementIconRecord(const AchievementIconRecord& other);
    AchievementIconRecord& operator=(const AchievementIconRecord& other);
    ~AchievementIconRecord() = default;

    // No pixels: buffer, size, width and height all zero.
    void ClearPixels();
    std::string_view GetPixels() const
    {
        return {reinterpret_cast<const char*>(pixels.get()), pixels != nullptr ? bufferSize : 0};
    }

    std::string id;  // at most kMaxAchievementIdLength characters
    bool achieved = false;
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t bufferSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Success: the pixels were read. The event holds its own copy of the record.
class AchievementIconEvent : public AchievementEvent
{
public:
    AchievementIconEvent(bool success, const AchievementIconRecord& icon)
        : AchievementEvent(AET_Icon, success ? 1 : 0), record(icon)
    {
    }

    AchievementIconRecord record;
};
}  // namespace Net
