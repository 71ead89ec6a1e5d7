#pragma once

// Sorts the contact reports of one visual's rigid bodies into impacts (short, hard hits) and
// scrapes (sliding contacts that last), keeps a few of each per visual and turns them into
// animator events: the material variables "object_material" and "terrain_material", the
// trigger parameters and the events "system\trigger_havokcollision" and
// "system\trigger_havokscrape". The visual side is reached through Phy::ContactOwner, which
// the visual layer implements over its visuals, their animator contexts and the material
// manager. One process-wide recursive lock guards the entries of all managers.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "shared/havok/physics/phytypes.h"
#include "shared/havok/physlotcontainer.h"

namespace Phy
{
// A started event: the action id (0 when nothing started) and its attachment key.
struct ContactEventHandle
{
    int32_t id = 0;
    Dictionary::Key attachment;
};

// What the contact manager needs of the visual that owns it (and of the material manager).
class ContactOwner
{
public:
    virtual ~ContactOwner() = default;

    virtual const char* GetName() const = 0;
    virtual Math::Vector3f GetWorldPosition() const = 0;
    // -1 when the visual's blueprint names no physics material.
    virtual int32_t GetMaterialId() const = 0;
    // The slot counter of the physics blueprint bound to the first model attachment; null when
    // none is bound.
    virtual const int32_t* GetBoundSlotCounter() const = 0;

    // The material manager: whether one exists, a material id's name (null for -1 or an id
    // outside its table), the terrain material index at world (x, z) (255 for none, and when
    // no terrain material source is held) and its name, and registration of event sets.
    virtual bool HasMaterialManager() const = 0;
    virtual const char* GetMaterialName(int32_t id) const = 0;
    virtual uint8_t GetTerrainMaterialAt(float x, float z) const = 0;
    virtual const char* GetTerrainMaterialName(uint8_t index) const = 0;
    virtual void RegisterMaterialEventSet(const char* name, bool terrain) = 0;

    // The animator context; the calls below do nothing (answer 0 / empty) without one.
    virtual bool HasContext() const = 0;
    virtual void SetVariable(dca::Key name, dca::Key value) = 0;
    virtual ContactEventHandle TriggerEvent(dca::Key event, int32_t flag, float parameter,
                                            const Math::Matrix43f& transform) = 0;
    virtual void StopEvent(const ContactEventHandle& handle) = 0;
    // Trigger-parameter slots: 0 when none is free; Find answers whether the id is held.
    virtual int32_t AllocateTriggerParams() = 0;
    virtual bool FindTriggerParams(int32_t id) const = 0;
    virtual void SetTriggerParam(int32_t id, int32_t index, float value) = 0;
    virtual void ReleaseTriggerParams(int32_t id) = 0;
};

// The context travelling with a rigid body's collision callback.
class ColCBContextBase
{
public:
    explicit ColCBContextBase(ContactOwner* owner) : m_owner(owner) {}
    virtual ~ColCBContextBase() = default;
    ColCBContextBase(const ColCBContextBase&) = delete;
    ColCBContextBase& operator=(const ColCBContextBase&) = delete;

    ContactOwner* GetOwner() const { return m_owner; }

protected:
    ContactOwner* m_owner;
};

class ContactManager : public ColCBContextBase
{
public:
    // Trigger-parameter indices.
    static constexpr int32_t kScrapeVelocity = 0;
    static constexpr int32_t kImpactImpulse = 1;
    static constexpr int32_t kContactMass = 2;

    struct ImpactEntry
    {
        ContactReport report;
        float age = 0.0f;
        int32_t paramId = 0;
        ContactEventHandle handle;
    };

    struct ScrapeEntry
    {
        ScrapeEntry() { report.slotIndex = -1; }
        ContactReport report;
        bool active = false;
        float speed = 0.0f;
        float inactiveTime = 0.0f;
        ContactEventHandle handle;
        dca::Key eventKey;
        dca::Key terrainMaterial;
        dca::Key objectMaterial;
        float age = 0.0f;
        bool started = false;
        int32_t paramId = 0;
    };

    // Sets both containers up with the blueprint's slot counter (null: left unbound),
    // registers the four material event sets and copies the thresholds from the current
    // world's settings (kept at their defaults without a world).
    ContactManager(ContactOwner* owner, const int32_t* slotCounter);
    // Frees both containers; events still running are left to the animator.
    ~ContactManager() override;

    // The collision callback of the physics animator: `first` and `second` are the parties'
    // user values, which with this callback are ColCBContextBase pointers or 0. The report reaches
    // the first party's manager, or else the second's; nothing without a world or a terrain
    // material interface.
    static void ContactCallback(const ContactReport& report, intptr_t first, intptr_t second);

    void OnCollision(const ContactReport& report, ContactOwner* other);
    void HandleImpact(const ContactReport& report, ContactOwner* other);
    void HandleScrape(const ContactReport& report, ContactOwner* other);
    void Update(float frameSeconds);

    const SlotContainer<ImpactEntry>& GetImpacts() const { return m_impacts; }
    const SlotContainer<ScrapeEntry>& GetScrapes() const { return m_scrapes; }

    // The thresholds, as copied.
    float minImpactNormImpulse = 250.0f;
    float minImpactNormVelocity = 0.05f;
    float impactTimeout = 0.33f;
    float minScrapeTangentVelocity = 4.25f;
    float maxScrapeInactiveTimer = 0.5f;
    float minScrapeStartTimer = 0.0667f;
    float maxScrapeStaleContactInfo = 0.0667f;
    uint32_t maxNumImpacts = 4;
    uint32_t maxNumScrapes = 4;
    uint32_t maxMassSmall = 20;
    uint32_t maxMassMedium = 75;

private:
    using SlotList = std::vector<SlotHandle>;

    void AgeImpacts(float frameSeconds, SlotList& finished);
    void UpdateScrapes(float frameSeconds, SlotList& finished);
    void EndAllEntries();
    dca::Key ObjectMaterialKey() const;
    dca::Key OtherMaterialKey(const ContactReport& report, ContactOwner* other) const;
    Math::Matrix43f EventTransform(const ContactReport& report) const;

    SlotContainer<ScrapeEntry> m_scrapes;
    SlotContainer<ImpactEntry> m_impacts;
    // Slots taken for impacts that could not be recorded; released by the next Update, after
    // the fired event has read them.
    std::vector<int32_t> m_unrecordedParams;
};
}  // namespace Phy
