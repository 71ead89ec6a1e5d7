#pragma once

// An achievement of the online service. Live checks always hold (an achievement never blocks
// play); a record check holds once the service has answered and reports the achievement
// unlocked. The requirement listens for achievement events, which the network may deliver on
// its own thread: the state moves only forward (0 not asked, 1 asked or unknown, 2 known) and
// the texts copied from the service are guarded by m_textMutex.

#include <atomic>
#include <mutex>
#include <string>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "shared/network/core/listener.h"

class AchievementPrerequisite final : public PrerequisiteTempl<PK_Achievement>,
                                      public Net::AchievementListener
{
public:
    enum State : int32_t
    {
        kNotAsked = 0,
        kAsked = 1,  // or unknown to the service
        kKnown = 2,
    };

    static constexpr size_t kMaxNameLength = 127;
    static constexpr size_t kMaxTextLength = 1024;
    static constexpr size_t kMaxProgressLength = 63;

    // Reads "achievement_name", registers as a listener and resolves the achievement when the
    // service has its statistics (otherwise asks for them).
    explicit AchievementPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // String 9160202 with the display name once known; else "REQUIRES INVALID ACHIEVEMENT ID".
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    void OnAchievementEvent(const Net::AchievementEvent& event) override;

    // 0 unless known; without counts 1 when unlocked; else current / maximum, at most 1.
    float GetProgressFraction() const;
    // String 9044698 with the counts; empty unless known.
    LocString GetProgressText() const;

    State GetState() const { return static_cast<State>(m_state.load()); }
    const std::string& GetName() const { return m_name; }
    LocString GetDisplayName() const;
    LocString GetDescription() const;

private:
    // Asks the service now: state 1, and 2 with the texts when it knows the achievement.
    void Resolve();

    std::string m_name;  // UTF-8
    std::atomic<int32_t> m_state{kNotAsked};
    mutable std::mutex m_textMutex;  // guards m_displayName and m_description
    LocString m_displayName;
    LocString m_description;
};
