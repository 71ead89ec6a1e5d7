#pragma once

// The cover a soldier stands in (entity extension 20, on entities whose blueprint has
// "cover_ext"). Every other step (the entity id's parity decides which) it works out the cover
// at the entity's position: the terrain's cover type there, or the cover of an object around it
// (cover/objcoverext.h) whose type ranks at least as high in the cover tuning's priorities (a
// lower value ranks higher, compared unsigned; on equal ranks the later object wins). A change
// of cover stops the old cover type's actions and starts the new one's ("cover_ext" of the
// entity), and the animator's "cover" state follows: "off" in the open, "on" in cover, and
// "off" at every evaluation while the squad is held in a hold or its squad modifier 19 is
// negative. Outside the terrain cover map the cover is the open type.
//
// The cover object is held by its id, never by address: an object that is gone or dead is
// dropped at once and the cover worked out again (the next step's execution, before anything
// reads it), so no extension reads a freed object.
//
// Objects with deep cover boxes announce themselves to the soldiers inside them
// (objcoverext.h): they join the candidates of the next evaluation, which then forgets them.
//
// Sync token: the base's entries, then "Type: CoverExt": "CoverType", "ObjectCoverEntity" (the
// object's id, 0 for none), "UpdateCoverTick". Saved in "CVRX" (version 2) with the same
// fields and the announced objects' ids; the cover actions are started again by the first
// evaluation after a load only when the cover changes.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;

// The cover found at an entity's position: its type and the object giving it (0 for terrain).
struct EntityCover
{
    uint32_t type = 0;
    uint32_t objectID = 0;
};

// Puts the entity's animator state machine "cover" to "on" or "off" (through the presentation
// hand-off; nothing is read back).
void SetAnimatorCoverState(uint32_t entityID, bool on);

class CoverExt : public EntityExtension
{
public:
    explicit CoverExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's cover extension, else null.
    static CoverExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "CoverExt"; }
    // 1 despawned and 2 destroyed: back to the open type; 4 the step.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    uint32_t GetCoverType() const { return m_cover.type; }
    uint32_t GetCoverObjectID() const { return m_cover.objectID; }
    // False when the cover type has no entry in the entity's "cover_ext", else whether its
    // safety value is 0 or more.
    bool IsInCover() const;
    // Stops the running cover actions, starts the new type's and keeps the new cover.
    void ApplyCover(const EntityCover& cover);
    // How many times the entity took an object's cover (for the match summary; not saved).
    uint32_t GetObjectCoverTakenCount() const { return m_objectCoverTaken; }
    // Announces an object with a deep cover box to the entity (cleared at each evaluation).
    void AddNearbyCoverObject(uint32_t objectID);

    // The cover at the entity's position; the announced objects join the candidates.
    static EntityCover FindEntityCover(const Entity& entity,
                                       const std::vector<uint32_t>& nearbyObjects);
    // The index of "tp_open" in "type_cover" (0 when the name is missing).
    static uint32_t OpenCoverType();

private:
    void Evaluate();
    bool IsCoverUseBlocked() const;
    void SetAnimatorCover(bool on) const;

    ActionUpdater m_actions;
    std::vector<uint32_t> m_nearbyObjects;
    EntityCover m_cover;
    int32_t m_updateCountdown = 0;
    uint32_t m_objectCoverTaken = 0;
};
