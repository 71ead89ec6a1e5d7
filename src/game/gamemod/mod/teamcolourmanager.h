#pragma once

// The team-colour manager as the match set-up uses it: the chapters it knows by name with
// their kind, and the badges (texture paths) it knows. One object, created by the
// "TeamColour Manager" step.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TeamColourManager
{
public:
    // Chapter kinds: built-in schemes and the two kinds of the user's own.
    static constexpr int32_t kChapterBuiltIn = 0;
    static constexpr int32_t kChapterUser = 1;
    static constexpr int32_t kChapterUserShared = 2;

    // The one manager, null before Create and after Destroy.
    static TeamColourManager* Instance();
    static void Create();
    static void Destroy();

    // Chapters
    // `usable`: whether the local user may field the chapter in a match.
    void AddChapter(std::u16string_view name, int32_t kind, bool usable);
    // First chapter check: a chapter of that name with kind 1 or 2.
    bool IsCustomChapter(std::u16string_view name) const;
    // Second chapter check: the chapter may be fielded.
    bool IsChapterUsable(std::u16string_view name) const;

    // Badges: the default badges of the team-colour configuration and the custom ones.
    void AddBadge(std::string_view texturePath);
    // The path is one of the known badges (ignoring ASCII case).
    bool IsKnownBadge(std::string_view texturePath) const;

private:
    struct ChapterEntry
    {
        std::u16string name;
        int32_t kind = kChapterBuiltIn;
        bool usable = true;
    };
    const ChapterEntry* FindChapter(std::u16string_view name) const;

    std::vector<ChapterEntry> m_chapters;
    std::vector<std::string> m_badges;
};
