/*
 * Copies what the achievement service knows into a snapshot and answers record checks, texts and
 * progress from that copy. Resolve is the one place that fills it, reached from the constructor,
 * from a read that finds the statistics ready, or from a service event. Readers go through
 * GetSnapshot, which fails until the state is kKnown.
 */
#include "game/gamemod/simulation/prerequisites/achievementprerequisite.h"

#include <algorithm>

#include "engine/localizer/localizer.h"
#include "engine/util/attrib/propreaders.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"

namespace
{
constexpr uint32_t kKnownTextID = 9160202;
constexpr uint32_t kProgressTextID = 9044698;
constexpr size_t kMaxInvalidNameLength = 64;

// Limits the length in bytes: a text of 100 bytes keeps its first 64 when the length is 64.
std::string Cut(const std::string& text, size_t length)
{
    return text.size() <= length ? text : text.substr(0, length);
}

// Moves the state forward to `to`; never back.
void Advance(std::atomic<int32_t>& state, int32_t to)
{
    int32_t current = state.load();
    // A failed exchange reloads current, so the loop ends when the store succeeds or when another
    // thread has already got as far. Advancing to 1 from 2 changes nothing.
    while (current < to && !state.compare_exchange_weak(current, to))
    {
    }
}
}  // namespace

AchievementPrerequisite::AchievementPrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    // Asks for one character more than allowed, so that an overlong name shows by its size and is
    // not mistaken for a shorter one.
    prop::GetStringWithDefault(attributes, "achievement_name", "", kMaxNameLength + 1, name);
    if (name.size() > kMaxNameLength)
    {
        prop::Warning(attributes, "achievement_name is longer than %u characters: %s",
                      static_cast<uint32_t>(kMaxNameLength), name.c_str());
        name.clear();
    }
    m_name = name;
    Net::AchievementInterface& service = Net::AchievementInterface::Get();
    if (service.AreStatsReady())
    {
        Resolve();
    }
    else
    {
        service.RequestStats();
    }
}

void AchievementPrerequisite::Resolve() const
{
    Net::AchievementInterface& service = Net::AchievementInterface::Get();
    const char* id = m_name.c_str();
    Snapshot snapshot;
    if (m_name.empty() || !service.GetAchievementInfo(id, snapshot.hasProgress))
    {
        // An empty name or one the service does not know ends here. The state has then left
        // kNotAsked, so neither reads nor a later load event ask again; a snapshot already known
        // stays as it was.
        Advance(m_state, kAsked);
        return;
    }
    service.IsAchieved(id, snapshot.unlocked);
    int32_t minimum = 0;
    if (snapshot.hasProgress &&
        !service.GetProgressRange(id, minimum, snapshot.maximum, snapshot.current))
    {
        // With progress but no range, a maximum of 0 makes GetProgressFraction return 0.
        snapshot.maximum = 0;
        snapshot.current = 0;
    }
    char16_t text[kMaxTextLength + 1] = {};
    if (service.GetName(id, text, static_cast<int32_t>(kMaxTextLength + 1)))
    {
        snapshot.displayName = LocString(std::u16string_view(text));
    }
    text[0] = u'\0';
    if (service.GetDescription(id, text, static_cast<int32_t>(kMaxTextLength + 1)))
    {
        snapshot.description = LocString(std::u16string_view(text));
    }
    {
        // The service calls are finished before the lock is taken, so readers wait only for the
        // move.
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        m_snapshot = std::move(snapshot);
    }
    // Must follow the store above: a reader that sees kKnown relies on the snapshot being filled.
    Advance(m_state, kKnown);
}

void AchievementPrerequisite::ResolveIfReady() const
{
    if (m_state.load() == kNotAsked && Net::AchievementInterface::Get().AreStatsReady())
    {
        Resolve();
    }
}

bool AchievementPrerequisite::GetSnapshot(Snapshot& out) const
{
    ResolveIfReady();
    if (m_state.load() != kKnown)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    out = m_snapshot;
    return true;
}

void AchievementPrerequisite::OnAchievementEvent(const Net::AchievementEvent& event)
{
    // A grant of this achievement refreshes what is known of it.
    if (event.kindType == Net::AchievementEvent::AET_Granted)
    {
        const auto* granted = Net::EventAs<Net::AchievementGrantedEvent>(event);
        // An achievement not known yet is left alone here; the load event or a later read resolves
        // it. The name goes through CutAchievementId first, as the event's id is compared with
        // that form.
        if (granted != nullptr && event.succeeded && m_state.load() == kKnown &&
            granted->id == Net::CutAchievementId(m_name.c_str()))
        {
            Resolve();
        }
        return;
    }
    // Otherwise only the arrival of the statistics answers.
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
        // A failed load settles the matter for this object: in state kAsked no later event or read
        // resolves it, and GetSnapshot keeps returning false.
        Advance(m_state, kAsked);
    }
}

bool AchievementPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                  std::vector<LocString>* texts) const
{
    Snapshot snapshot;
    if (!GetSnapshot(snapshot))
    {
        return false;
    }
    // Only a known but locked achievement adds a text; without a snapshot the check has already
    // failed silently.
    if (!snapshot.unlocked && texts != nullptr)
    {
        LocString text;
        Localizer::FormatText(text, kKnownTextID, snapshot.displayName);
        texts->push_back(std::move(text));
    }
    return snapshot.unlocked;
}

bool AchievementPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*,
                                                 int32_t, PrerequisiteCaller) const
{
    return true;
}

void AchievementPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    Snapshot snapshot;
    if (GetSnapshot(snapshot))
    {
        Localizer::FormatText(out, kKnownTextID, snapshot.displayName);
        return;
    }
    // Also reached while the statistics have not arrived yet, so this text alone does not prove a
    // wrong name.
    out = Localizer::String2LocString("REQUIRES INVALID ACHIEVEMENT ID <" +
                                      Cut(m_name, kMaxInvalidNameLength) + ">");
}

float AchievementPrerequisite::GetProgressFraction() const
{
    Snapshot snapshot;
    if (!GetSnapshot(snapshot))
    {
        return 0.0f;
    }
    if (!snapshot.hasProgress)
    {
        return snapshot.unlocked ? 1.0f : 0.0f;
    }
    if (snapshot.maximum <= 0)
    {
        return 0.0f;
    }
    // The casts avoid integer division: 30 of 40 gives 0.75, and 50 of 40 is capped at 1.
    return std::min(1.0f,
                    static_cast<float>(snapshot.current) / static_cast<float>(snapshot.maximum));
}

LocString AchievementPrerequisite::GetProgressText() const
{
    LocString out;
    Snapshot snapshot;
    if (!GetSnapshot(snapshot))
    {
        return out;
    }
    // Without counts the achievement reads as 0 of 1 or 1 of 1, in line with GetProgressFraction.
    const int32_t current = snapshot.hasProgress ? snapshot.current : (snapshot.unlocked ? 1 : 0);
    const int32_t maximum = snapshot.hasProgress ? snapshot.maximum : 1;
    char16_t buffer[kMaxProgressLength + 1] = {};
    Localizer::FormatText(buffer, kMaxProgressLength + 1, kProgressTextID, current, maximum);
    return LocString(std::u16string_view(buffer));
}

LocString AchievementPrerequisite::GetDisplayName() const
{
    // Does not try to resolve, unlike the progress methods: the name keeps its default until
    // something else has filled the snapshot.
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    return m_snapshot.displayName;
}

LocString AchievementPrerequisite::GetDescription() const
{
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    return m_snapshot.description;
}
