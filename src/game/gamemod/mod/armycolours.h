#pragma once

// The army colours of one player slot: the chapter (colour scheme) name, the five paint
// indices, the badge and the scheme's stored colour value, as the team-colour manager builds
// them for a race and as each player publishes them for his own slot.

#include <array>
#include <cstdint>
#include <string>

struct ArmyColours
{
    // Longest chapter name (UTF-16 units) and badge texture path (bytes) accepted.
    static constexpr size_t kMaxChapterNameLength = 255;
    static constexpr size_t kMaxBadgeNameLength = 255;
    static constexpr size_t kPaintCount = 5;
    // The badge that shows no badge.
    static constexpr const char* kNoBadge = "data:art\\badges\\units\\nobadge";

    std::u16string chapterName;
    std::array<uint8_t, kPaintCount> paints{};
    std::string badgeName;
    int32_t value = 0;

    friend bool operator==(const ArmyColours&, const ArmyColours&) = default;
};
