#include "game/gamemod/simulation/prerequisites/achievementprerequisite.h"

#include <algorithm>

#include "engine/localizer/localizer.h"
#include "engine/util/attrib/propreaders.h"
#include "shared/network/core/achievementinterface.h"

namespace
{
constexpr uint32_t kKnownTextID = 9160202;
constexpr uint32_t kProgressTextID = 9044698;
constexpr size_t kMaxInvalidNameLength = 64;

std::string Cut(const std::string& text, size_t length)
{
    return text.size() <= length ? text : text.substr(0, length);
}

// Moves the state forward to `to`; never back.
void Advance(std::atomic<int32_t>& state, int32_t to)
{
    int32_t current = state.load();
    while (current < to && !state.compare_exchange_weak(current, to))
    {
    }
}
}  // namespace

AchievementPrerequisite::AchievementPrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "achievement_name", "", kMaxNameLength + 1, name);
    if (name.size() > kMaxNameLength)
    {
        prop::Warning(attributes, "achievement_name is longer than %u characters: %s",
                      static_cast<uint32_t>(kMaxNameLength), name.c_str());
        name.clear();
    }
    m_name = name;
    Net::AchievementInterface& service = Net::AchievementInterface::Get();
    if (service.HasStatistics())
    {
        Resolve();
    }
    else
    {
        service.RequestStatistics();
    }
}

void AchievementPrerequisite::Resolve()
{
    const auto achievement = Net::AchievementInterface::Get().FindAchievement(m_name);
    if (achievement.has_value())
    {
        {
            std::lock_guard<std::mutex> lock(m_textMutex);
            m_displayName =
                Localizer::String2LocString(Cut(achievement->displayName, kMaxTextLength));
            m_description =
                Localizer::String2LocString(Cut(achievement->description, kMaxTextLength));
        }
        Advance(m_state, kKnown);
        return;
    }
    Advance(m_state, kAsked);
}

void AchievementPrerequisite::OnAchievementEvent(const Net::AchievementEvent& event)
{
    // Only the arrival of the statistics answers.
    if (event.kindType != Net::AchievementEvent::AET_Loaded || m_state.load() != kNotAsked)
    {
        return;
    }
    if (event.succeeded)
    {
        Resolve();
    }
    else
    {
        Advance(m_state, kAsked);
    }
}

bool AchievementPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                  std::vector<LocString>* texts) const
{
    if (m_state.load() != kKnown)
    {
        return false;
    }
    const auto achievement = Net::AchievementInterface::Get().FindAchievement(m_name);
    const bool unlocked = achievement.has_value() && achievement->unlocked;
    if (!unlocked && achievement.has_value() && texts != nullptr)
    {
        LocString text;
        GetFailureText(text, ConstOwnerPointer());
        texts->push_back(std::move(text));
    }
    return unlocked;
}

bool AchievementPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*,
                                                 int32_t, PrerequisiteCaller) const
{
    return true;
}

void AchievementPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    if (m_state.load() == kKnown)
    {
        Localizer::FormatText(out, kKnownTextID, GetDisplayName());
        return;
    }
    out = Localizer::String2LocString("REQUIRES INVALID ACHIEVEMENT ID <" +
                                      Cut(m_name, kMaxInvalidNameLength) + ">");
}

float AchievementPrerequisite::GetProgressFraction() const
{
    if (m_state.load() != kKnown)
    {
        return 0.0f;
    }
    const auto achievement = Net::AchievementInterface::Get().FindAchievement(m_name);
    if (!achievement.has_value())
    {
        return 0.0f;
    }
    if (!achievement->hasProgress)
    {
        return achievement->unlocked ? 1.0f : 0.0f;
    }
    if (achievement->maximum <= 0)
    {
        return 0.0f;
    }
    return std::min(
        1.0f, static_cast<float>(achievement->current) / static_cast<float>(achievement->maximum));
}

LocString AchievementPrerequisite::GetProgressText() const
{
    LocString out;
    if (m_state.load() != kKnown)
    {
        return out;
    }
    const auto achievement = Net::AchievementInterface::Get().FindAchievement(m_name);
    if (!achievement.has_value())
    {
        return out;
    }
    const int32_t current =
        achievement->hasProgress ? achievement->current : (achievement->unlocked ? 1 : 0);
    const int32_t maximum = achievement->hasProgress ? achievement->maximum : 1;
    char16_t buffer[kMaxProgressLength + 1] = {};
    Localizer::FormatText(buffer, kMaxProgressLength + 1, kProgressTextID, current, maximum);
    return LocString(std::u16string_view(buffer));
}

LocString AchievementPrerequisite::GetDisplayName() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_displayName;
}

LocString AchievementPrerequisite::GetDescription() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_description;
}
