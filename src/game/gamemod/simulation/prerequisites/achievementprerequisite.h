#pragma once

// An achievement of the online service. Live checks always hold (an achievement never blocks
// play); a record check holds once the service has answered and reports the achievement
// unlocked. The requirement is made on a loader thread and read from several threads, while
// the service answers on the network manager's thread (from other threads it answers nothing):
// what the service said is copied into a snapshot when the statistics arrive (or on the first
// read on the service's thread when they had arrived before), and again when the achievement
// is granted. The state moves only forward (0 not asked, 1 asked or unknown, 2 known); the
// snapshot is guarded by m_snapshotMutex.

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
    // What the service said of the achievement.
    struct Snapshot
    {
        LocString displayName;
        LocString description;
        bool unlocked = false;
        bool hasProgress = false;
        int32_t current = 0;
        int32_t maximum = 0;
    };
    // Asks the service now: state 1, and 2 with the snapshot when it knows the achievement.
    void Resolve() const;
    // Resolves a requirement not asked yet when the statistics are there now.
    void ResolveIfReady() const;
    // The snapshot when the state is 2.
    bool GetSnapshot(Snapshot& out) const;

    std::string m_name;  // UTF-8
    mutable std::atomic<int32_t> m_state{kNotAsked};
    mutable std::mutex m_snapshotMutex;  // guards m_snapshot
    mutable Snapshot m_snapshot;
};
