#pragma once

// What a vehicle or large creature crushes (entity extension 19, on entities with "crush_ext"):
// each step it looks at what its crush box overlaps and kills the objects whose collision
// attributes match its crush mode and, while crushing infantry is on and it moves, the infantry
// of enemy players (of every player with CrushFriendlies). Execution runs only while there is
// something to do: until the blueprint defaults are taken, with a crush mode other than
// Crush_Off or with CrushInfantry set.
//
// Saved whole (chunk "CRSX"), so that a resumed game crushes as the saved one would have; the
// crushed entity's look (its crush variables, the "Crush" state machine and
// the physics explosion) goes through the presentation hand-off only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/obb.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

class CrushExt : public EntityExtension
{
public:
    enum CrushMode : int32_t
    {
        Crush_Off = 0,
        Crush_Light = 1,
        Crush_Medium = 2,
        Crush_Heavy = 3,
    };
    // Every player's bit of the collision attributes.
    static constexpr uint32_t kEveryPlayerMask = 0xFF000000u;
    // Squad state the crush spares (the retreat).
    static constexpr int32_t kRetreatSquadState = 10;
    // The game event sent for every crushed entity.
    static constexpr int32_t kCrushedGameEvent = 41;

    explicit CrushExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's crush extension, else null (GetEntityCrushExt for a pointer).
    static CrushExt* Of(const Entity& entity);
    // The collision attributes a crush mode crushes: 0, 0x400, 0xC00, 0x1C00; 0 outside 0..3.
    static uint32_t GetModeMask(int32_t mode);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CrushExt"; }
    void OnEvent(const SimEvent& event) override;
    // The base's entries, then "Type: CrushExt": "HaveProcedDefault", "CrushMode",
    // "CrushFriendlies", "CrushInfantry", "crushOffsetScale.X/Y/Z", "crushOffsetCentre.X/Y/Z".
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Settings (scenario functions, abilities, the jump state)
    // A mode outside 0..3 is refused (false, nothing changed).
    bool SetCrushMode(int32_t mode);
    // Back to the blueprint's mode (always Crush_Off).
    void ResetCrushMode();
    void SetCrushInfantry(bool crushInfantry, bool crushFriendlies);
    // Back to the blueprint's "crush_humans", friendlies spared.
    void ResetCrushInfantry();
    void SetCrushOffset(const Math::Vector3f& centre, const Math::Vector3f& scale);
    // Execution on while the extension is enabled and has something to do; off otherwise.
    void RefreshExecution();

    int32_t GetCrushMode() const { return m_crushMode; }
    bool GetCrushInfantry() const { return m_crushInfantry; }
    bool GetCrushFriendlies() const { return m_crushFriendlies; }
    bool HasProcedDefault() const { return m_haveProcedDefault; }
    // The entity's oriented box, its centre moved by the offset along the box's own axes and
    // its half extents scaled by the offset scale.
    Math::OBBf GetCrushBox() const;

    // One crush step: finds and crushes what the crush box overlaps.
    void CrushStep();
    // Crushes the target (nothing without health or when it is dead already).
    void Crush(Entity& target);

private:
    bool IsCrushCandidate(const Entity& target, const Math::OBBf& box, uint32_t modeMask,
                          uint32_t infantryMask, bool moving) const;
    bool IsMoving() const;
    bool BlueprintCrushesHumans() const;

    bool m_haveProcedDefault = false;
    bool m_crushFriendlies = false;
    bool m_crushInfantry = false;
    int32_t m_crushMode = Crush_Off;
    Math::Vector3f m_crushOffsetScale{1.0f, 1.0f, 1.0f};
    Math::Vector3f m_crushOffsetCentre{0.0f, 0.0f, 0.0f};
};

// The "%f, %f, %f" text of a point, in the C locale whatever the process locale is.
std::string FormatCrushPoint(float x, float y, float z);

// The entity's CrushExt, or null (null entity, no controller, no extension).
CrushExt* GetEntityCrushExt(const Entity* entity);
