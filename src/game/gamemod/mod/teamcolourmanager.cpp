#include "game/gamemod/mod/teamcolourmanager.h"

#include <memory>

#include "engine/base/asciicase.h"

namespace
{
std::unique_ptr<TeamColourManager> g_teamColourManager;
}  // namespace

TeamColourManager* TeamColourManager::Instance()
{
    return g_teamColourManager.get();
}

void TeamColourManager::Create()
{
    g_teamColourManager = std::make_unique<TeamColourManager>();
}

void TeamColourManager::Destroy()
{
    g_teamColourManager.reset();
}

void TeamColourManager::AddChapter(std::u16string_view name, int32_t kind, bool usable)
{
    m_chapters.push_back(ChapterEntry{std::u16string(name), kind, usable});
}

const TeamColourManager::ChapterEntry* TeamColourManager::FindChapter(
    std::u16string_view name) const
{
    for (const ChapterEntry& chapter : m_chapters)
    {
        if (chapter.name == name)
        {
            return &chapter;
        }
    }
    return nullptr;
}

bool TeamColourManager::IsCustomChapter(std::u16string_view name) const
{
    const ChapterEntry* chapter = FindChapter(name);
    return chapter != nullptr &&
           (chapter->kind == kChapterUser || chapter->kind == kChapterUserShared);
}

bool TeamColourManager::IsChapterUsable(std::u16string_view name) const
{
    const ChapterEntry* chapter = FindChapter(name);
    return chapter != nullptr && chapter->usable;
}

void TeamColourManager::AddBadge(std::string_view texturePath)
{
    m_badges.emplace_back(texturePath);
}

bool TeamColourManager::IsKnownBadge(std::string_view texturePath) const
{
    for (const std::string& badge : m_badges)
    {
        if (base::EqualsNoCase(badge, texturePath))
        {
            return true;
        }
    }
    return false;
}
