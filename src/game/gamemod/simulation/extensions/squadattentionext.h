#pragma once

// A squad's attention (squad extension 13, on every squad): every time-between-updates steps
// (spread over the interval by squad id) a squad with members and a player scans the largest
// sight radius of its members for units and attention-drawing objects of other players, and
// reports what it spotted as GE_SquadSpottedTarget, never twice in a row for the same weight
// within the spotting timers and never while it fought within the last interval (the
// bookkeeping still advances then). It also holds the squad's own countdown as a spotted
// target, which every step lowers by one. The ticks, weights and countdown are saved (chunk
// "SATN"), so a resumed match reports as the uninterrupted one would.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/extensions/attentionscan.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Squad;

class SquadAttentionExt : public SquadExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    explicit SquadAttentionExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadAttentionExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: SquadAttentionExt" with the ticks, the timer and the
    // weights.
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    int32_t GetSpottedTimer() const { return m_spottedTimer; }
    void SetSpottedTimer(int32_t steps) { m_spottedTimer = steps; }
    int32_t GetLastSpottedUnitTick() const { return m_lastSpottedUnitTick; }
    int32_t GetLastSpottedUnitWeight() const { return m_lastSpottedUnitWeight; }
    int32_t GetLastSpottedObjectTick() const { return m_lastSpottedObjectTick; }
    int32_t GetLastSpottedObjectWeight() const { return m_lastSpottedObjectWeight; }
    int32_t GetScanCount() const { return m_scans; }

    static SquadAttentionExt* Of(const Squad& squad);
    // The reports sent by every squad since the count was last reset (the match summary).
    static uint64_t GetReportCount();
    static void ResetReportCount();

private:
    void Scan(int32_t now, const AttentionTuning& tuning);

    int32_t m_lastSpottedObjectTick = 0;
    int32_t m_lastSpottedUnitTick = 0;
    int32_t m_spottedTimer = 0;
    int32_t m_lastSpottedObjectWeight = kNoAttentionWeight;
    int32_t m_lastSpottedUnitWeight = kNoAttentionWeight;
    int32_t m_scans = 0;  // not part of the state: what the tests look at
};
