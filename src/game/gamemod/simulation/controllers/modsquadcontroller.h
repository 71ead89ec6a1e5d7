#pragma once

// The game's controller of a squad: the core's squad controller with the extensions its
// blueprint asks for (built from the squad extension registry in id order), the game's command
// filter, the squad-killed and squad-created game events, and the close-enemy scan that keeps
// the squad's close enemies and close allies, every kScanInterval ticks per squad.

#include <cstdint>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/groupobs.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"

class ModSquadController : public SquadController, public SquadScanRecord
{
public:
    // Shared with the AI's memory queries.
    static constexpr uint32_t kScanInterval = 10;
    // The room of the close enemies and allies: in a battle of several armies a squad has a
    // hundred or so of each in reach.
    static constexpr size_t kGroupCapacity = 128;
    // A squad spread wider than this counts as this wide.
    static constexpr float kMaxScanSpread = 10.0f;

    explicit ModSquadController(Squad& squad);
    ~ModSquadController() override;

    // Filters foreign commands in owner-filtered matches; SCMD_Destroy destroys every member.
    bool AcceptCommand(const WorldCommand& command) override;
    void OnEvent(const SimEvent& event) override;
    // The squad command prioritiser's idle state; none while the squad has no idle state.
    BaseState* GetDefaultState() override;
    // "CloseEnemies" after the base entries, at the high sync-checking level only.
    void GetSyncToken(CRCBlock& block) const override;
    // The controller's chunks, then a data chunk "SQCE": the scan's tick count and range and
    // the close enemies and allies (ids), so a loaded squad scans on the ticks it would have.
    // The ids are looked up when the whole world is loaded (SE_GameLoaded): a squad can be read
    // before entities it saw.
    bool Save(fs::Chunky& chunky) const override;
    bool Load(fs::Chunky& chunky) override;

    // The squad's own close enemies (the hold's group comes with the holds).
    const EntityGroupObs& GetCloseEnemies() const override { return m_closeEnemies; }
    const EntityGroupObs& GetCloseAllies() const override { return m_closeAllies; }
    uint32_t GetScanTickCount() const { return m_scanTickCount; }
    float GetCachedMaxRange() const { return m_cachedMaxRange; }

protected:
    void PreStep() override;

private:
    bool IsRefusedByOwner(const WorldCommand& command) const;
    bool AllMembersDespawned() const;
    void ScanCloseEnemies();
    Math::Vector2f GetSquadPosition2D() const;
    // Bits of the players the owner is at war with (QueryRelationship 0), by player index.
    uint32_t GetEnemyMaskBits() const;

    EntityGroupObs m_closeEnemies;
    EntityGroupObs m_closeAllies;
    // The saved groups' ids, from Load until the world is loaded.
    std::vector<uint32_t> m_loadedEnemies;
    std::vector<uint32_t> m_loadedAllies;
    uint32_t m_scanTickCount;
    float m_cachedMaxRange = 0.0f;
    // The scan's members, kept between scans so a scan allocates nothing once grown.
    std::vector<Entity*> m_scanMembers;
};
