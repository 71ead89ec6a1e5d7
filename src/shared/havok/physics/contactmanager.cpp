/*
 * Turns physics contact reports into animator events and follows them until they end.
 * ContactCallback picks the manager and OnCollision splits reports by impulse. HandleImpact then
 * fires its event at once, while HandleScrape only records or refreshes an entry, which
 * UpdateScrapes starts once the contact has lasted long enough. Update has to run regularly,
 * because it alone ages the entries, stops their events and hands trigger-parameter slots back.
 * Entries are keyed by physics slot, so a changed slot counter ends them all and rebinds both
 * containers.
 */
#include "shared/havok/physics/contactmanager.h"

#include <cmath>
#include <mutex>

#include "engine/debug/content.h"
#include "engine/platform/recursivemutex.h"
#include "shared/havok/physics/phyworld.h"

namespace Phy
{
namespace
{
// Recursive, so a thread already holding it can enter again, for instance when an owner call made
// under the lock leads back into a manager.
Plat::RecursiveMutex g_contactLock;

constexpr int32_t kContentPhysicsMaterial = 2;
constexpr uint8_t kNoTerrainMaterial = 255;

SlotHandle HandleOf(const ContactReport& report)
{
    return SlotHandle{report.slotIndex, report.slotCounter};
}

dca::Key KeyOrInvalid(const char* name)
{
    return name != nullptr ? dca::GetKey(name) : dca::Key::INVALID;
}

// Here and in the three functions below, the key is looked up on the first call and then kept; a
// function-local static also makes that first call thread-safe.
const dca::Key& ObjectMaterialVariable()
{
    static const dca::Key key = dca::GetKey("object_material");
    return key;
}

const dca::Key& TerrainMaterialVariable()
{
    static const dca::Key key = dca::GetKey("terrain_material");
    return key;
}

const dca::Key& CollisionEvent()
{
    static const dca::Key key = dca::GetKey("system\\trigger_havokcollision");
    return key;
}

const dca::Key& ScrapeEvent()
{
    static const dca::Key key = dca::GetKey("system\\trigger_havokscrape");
    return key;
}

// Asks the owner first, so an id that is no longer held is not released again. An id of 0 means no
// slot was taken.
void ReleaseParams(ContactOwner& owner, int32_t id)
{
    if (id != 0 && owner.FindTriggerParams(id))
    {
        owner.ReleaseTriggerParams(id);
    }
}
}  // namespace

ContactManager::ContactManager(ContactOwner* owner, const int32_t* slotCounter)
    : ColCBContextBase(owner)
{
    m_scrapes.SetUpSparse(slotCounter);
    m_impacts.SetUpSparse(slotCounter);
    if (owner != nullptr)
    {
        owner->RegisterMaterialEventSet("collision\\ObjCol", false);
        owner->RegisterMaterialEventSet("collision\\TerCol", true);
        owner->RegisterMaterialEventSet("collision\\ObjScr", false);
        owner->RegisterMaterialEventSet("collision\\TerScr", true);
    }
    // The thresholds are copied once, so settings changed later do not reach managers that already
    // exist.
    if (const World* world = GetCurrentWorld())
    {
        const PhysicsSettings& settings = world->GetSettings();
        minImpactNormImpulse = settings.minImpactNormImpulse;
        minImpactNormVelocity = settings.minImpactNormVelocity;
        impactTimeout = settings.impactTimeout;
        minScrapeTangentVelocity = settings.minScrapeTangentVelocity;
        maxScrapeInactiveTimer = settings.maxScrapeInactiveTimer;
        minScrapeStartTimer = settings.minScrapeStartTimer;
        maxScrapeStaleContactInfo = settings.maxScrapeStaleContactInfo;
        maxNumImpacts = settings.maxNumImpacts;
        maxNumScrapes = settings.maxNumScrapes;
        maxMassSmall = settings.maxMassSmall;
        maxMassMedium = settings.maxMassMedium;
    }
}

ContactManager::~ContactManager()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(g_contactLock);
    m_scrapes.Reset();
    m_impacts.Reset();
}

void ContactManager::ContactCallback(const ContactReport& report, intptr_t first, intptr_t second)
{
    if (GetCurrentWorld() == nullptr || GetCurrentTerrainMaterial() == nullptr)
    {
        return;
    }
    // A user value of 0 becomes a null pointer, which dynamic_cast answers with null, so an absent
    // party simply fails the tests below.
    auto* a = reinterpret_cast<ColCBContextBase*>(first);
    auto* b = reinterpret_cast<ColCBContextBase*>(second);
    // When both parties are managers only the first one hears of the contact, so one contact does
    // not fire two events.
    if (auto* manager = dynamic_cast<ContactManager*>(a))
    {
        manager->OnCollision(report, b != nullptr ? b->GetOwner() : nullptr);
        return;
    }
    if (auto* manager = dynamic_cast<ContactManager*>(b))
    {
        manager->OnCollision(report, a != nullptr ? a->GetOwner() : nullptr);
    }
}

void ContactManager::OnCollision(const ContactReport& report, ContactOwner* other)
{
    // The handlers use m_owner without testing it and rely on this check having passed.
    if (m_owner == nullptr || m_owner->GetBoundSlotCounter() == nullptr ||
        !m_owner->HasMaterialManager())
    {
        return;
    }
    // A report at or above the impulse threshold never becomes a scrape, even when its normal
    // velocity is too low for an impact. With the defaults, an impulse of -300 at velocity 0.2 is
    // an impact, 300 at 0.01 is dropped, and 100 goes to HandleScrape whatever its normal
    // velocity.
    if (std::fabs(report.impulse) >= minImpactNormImpulse)
    {
        if (report.normalVelocity > minImpactNormVelocity)
        {
            HandleImpact(report, other);
        }
        return;
    }
    HandleScrape(report, other);
}

dca::Key ContactManager::ObjectMaterialKey() const
{
    const int32_t id = m_owner->GetMaterialId();
    // A missing id is only logged: the name lookup then gives null, the key becomes INVALID and
    // the contact is still handled.
    if (id == -1)
    {
        dbContent::LogMessageUnchecked(
            dbContent::MT_Error, kContentPhysicsMaterial, m_owner->GetName(),
            "Could not get material ID for blueprint named: %s", m_owner->GetName());
    }
    return KeyOrInvalid(m_owner->GetMaterialName(id));
}

dca::Key ContactManager::OtherMaterialKey(const ContactReport& report, ContactOwner* other) const
{
    // A contact without another owner is taken as terrain, and its material is read at the
    // contact's x and z.
    if (other != nullptr)
    {
        return KeyOrInvalid(m_owner->GetMaterialName(other->GetMaterialId()));
    }
    const uint8_t index = m_owner->GetTerrainMaterialAt(report.position.x, report.position.z);
    return index == kNoTerrainMaterial ? dca::Key::INVALID
                                       : KeyOrInvalid(m_owner->GetTerrainMaterialName(index));
}

Math::Matrix43f ContactManager::EventTransform(const ContactReport& report) const
{
    // The event is placed relative to the owner's position, in world axes and without rotation: a
    // contact at (12, 3, 5) with the owner at (10, 3, 1) gives the translation (2, 0, 4).
    const Math::Vector3f origin = m_owner->GetWorldPosition();
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetIdentityWithTranslation(
        {report.position.x - origin.x, report.position.y - origin.y, report.position.z - origin.z});
    return transform;
}

void ContactManager::HandleImpact(const ContactReport& report, ContactOwner* other)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(g_contactLock);
    if (m_impacts.GetItems().size() > maxNumImpacts)
    {
        return;
    }
    const SlotHandle slot = HandleOf(report);
    const bool recordable = m_impacts.IsUsable(slot);
    // An impact already held in this slot swallows further hits there until it times out, which
    // keeps repeated reports from firing the event again and again.
    if (recordable && m_impacts.FindItem(slot) != nullptr)
    {
        return;
    }
    // Impacts and scrapes write the same two variables, so they are set right before the event is
    // triggered, under the lock.
    m_owner->SetVariable(ObjectMaterialVariable(), ObjectMaterialKey());
    m_owner->SetVariable(TerrainMaterialVariable(), OtherMaterialKey(report, other));

    const int32_t paramId = m_owner->AllocateTriggerParams();
    // Without a parameter slot no event is fired and nothing is recorded, so the next report for
    // this slot tries afresh.
    if (paramId == 0)
    {
        return;
    }
    m_owner->SetTriggerParam(paramId, kContactMass, std::fabs(report.mass));
    m_owner->SetTriggerParam(paramId, kImpactImpulse, std::fabs(report.impulse));
    const ContactEventHandle handle =
        m_owner->TriggerEvent(CollisionEvent(), 1, 0.0f, EventTransform(report));

    ImpactEntry entry;
    entry.report = report;
    entry.paramId = paramId;
    entry.handle = handle;
    if (!recordable || !m_impacts.Insert(entry, slot))
    {
        // Nothing will end this impact: its slot goes back at the next update.
        m_unrecordedParams.push_back(paramId);
    }
}

void ContactManager::HandleScrape(const ContactReport& report, ContactOwner* other)
{
    const Math::Vector3f& v = report.tangentVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Slow contacts leave before the process-wide lock is taken. With the default 4.25, a tangent
    // velocity of (3, 0, 3) has a speed of about 4.24 and is dropped, while (3, 0, 4) gives 5 and
    // passes.
    if (speed < minScrapeTangentVelocity)
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(g_contactLock);
    const SlotHandle slot = HandleOf(report);
    if (!m_scrapes.IsValid() || !m_scrapes.IsUsable(slot))
    {
        return;
    }
    if (ScrapeEntry* held = m_scrapes.FindItem(slot); held != nullptr && held->active)
    {
        // A live scrape is refreshed only by its own contact point, so its speed and time do not
        // jump between several points on one slot. Its timers are left to UpdateScrapes.
        if (held->report.pointId == report.pointId)
        {
            held->report = report;
            held->speed = speed;
        }
        return;
    }
    if (m_scrapes.GetItems().size() >= maxNumScrapes)
    {
        return;
    }
    // No parameter slot is taken and no event fired yet. The materials are fixed at this first
    // report; later refreshes leave them alone.
    ScrapeEntry entry;
    entry.objectMaterial = ObjectMaterialKey();
    entry.terrainMaterial = OtherMaterialKey(report, other);
    entry.report = report;
    entry.active = true;
    entry.speed = speed;
    entry.eventKey = ScrapeEvent();
    // Fails while the slot still holds the inactive entry; the next Update removes that.
    m_scrapes.Insert(entry, slot);
}

// Works on copies and leaves the containers untouched, so the caller has to rebind or reset both
// straight afterwards, or entries with already released ids would remain.
void ContactManager::EndAllEntries()
{
    const bool context = m_owner != nullptr && m_owner->HasContext();
    auto end = [&](auto& entry, bool stop)
    {
        if (context)
        {
            ReleaseParams(*m_owner, entry.paramId);
            if (stop && entry.handle.id != 0)
            {
                m_owner->StopEvent(entry.handle);
            }
        }
        entry.paramId = 0;
        entry.handle = {};
    };
    for (const ScrapeEntry& held : m_scrapes.GetItems())
    {
        ScrapeEntry entry = held;
        entry.active = false;
        end(entry, entry.started);
    }
    for (const ImpactEntry& held : m_impacts.GetItems())
    {
        ImpactEntry entry = held;
        end(entry, true);
    }
}

void ContactManager::Update(float frameSeconds)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(g_contactLock);
    if (m_owner == nullptr)
    {
        return;
    }
    if (m_owner->HasContext())
    {
        for (const int32_t id : m_unrecordedParams)
        {
            ReleaseParams(*m_owner, id);
        }
    }
    // Cleared even without a context, so old ids are not released into a context that appears
    // later.
    m_unrecordedParams.clear();

    const int32_t* counter = m_owner->GetBoundSlotCounter();
    // A slot index means something only together with its counter. The entries are ended before
    // the containers are rebound, while their event and parameter ids can still be read.
    if (counter == nullptr || counter != m_scrapes.GetCounter())
    {
        EndAllEntries();
        if (counter != nullptr)
        {
            m_scrapes.SetUpSparse(counter);
            m_impacts.SetUpSparse(counter);
        }
        else
        {
            m_scrapes.Reset();
            m_impacts.Reset();
        }
    }

    // The two passes only collect handles; removal waits until their loops are over, because it
    // would alter the containers being walked.
    SlotList finishedImpacts;
    SlotList finishedScrapes;
    finishedImpacts.reserve(8);
    finishedScrapes.reserve(8);
    AgeImpacts(frameSeconds, finishedImpacts);
    UpdateScrapes(frameSeconds, finishedScrapes);

    ScrapeEntry scrape;
    // UpdateScrapes has already stopped these events and released their parameters, so dropping
    // the entry is enough. The impacts below still need both.
    for (const SlotHandle& slot : finishedScrapes)
    {
        m_scrapes.Remove(slot, scrape);
    }
    ImpactEntry impact;
    for (const SlotHandle& slot : finishedImpacts)
    {
        if (m_impacts.Remove(slot, impact) && m_owner->HasContext() && impact.paramId != 0)
        {
            if (impact.handle.id != 0)
            {
                m_owner->StopEvent(impact.handle);
            }
            ReleaseParams(*m_owner, impact.paramId);
        }
    }
}

void ContactManager::AgeImpacts(float frameSeconds, SlotList& finished)
{
    if (m_impacts.GetItems().empty() || !m_impacts.IsValid())
    {
        return;
    }
    const std::vector<int32_t>& slots = m_impacts.GetItemToSlot();
    for (size_t i = 0; i < slots.size(); ++i)
    {
        ImpactEntry* entry = m_impacts.FindItem({slots[i], m_impacts.GetCounter()});
        if (entry == nullptr)
        {
            continue;
        }
        // An impact is timed from its recording, whatever is reported later: with the default
        // timeout of 0.33 and frames of 0.1 it finishes on the fourth update.
        entry->age += frameSeconds;
        if (entry->age >= impactTimeout)
        {
            finished.push_back({slots[i], m_impacts.GetCounter()});
        }
    }
}

void ContactManager::UpdateScrapes(float frameSeconds, SlotList& finished)
{
    if (m_scrapes.GetItems().empty() || !m_scrapes.IsValid())
    {
        return;
    }
    const World* world = GetCurrentWorld();
    const float worldTime = world != nullptr ? world->GetWorldTime() : 0.0f;
    const bool context = m_owner->HasContext();
    const std::vector<int32_t> slots = m_scrapes.GetItemToSlot();
    for (const int32_t slotIndex : slots)
    {
        const SlotHandle slot{slotIndex, m_scrapes.GetCounter()};
        ScrapeEntry* found = m_scrapes.FindItem(slot);
        if (found == nullptr)
        {
            continue;
        }
        ScrapeEntry& entry = *found;
        if (context && entry.started && entry.handle.id != 0 &&
            m_owner->FindTriggerParams(entry.paramId))
        {
            m_owner->SetTriggerParam(entry.paramId, kScrapeVelocity, std::fabs(entry.speed));
        }
        // The whole frame is first counted as inactive and taken back below if the contact proves
        // fresh. With the default limit of 0.5 and frames of 0.2, a scrape whose reports have gone
        // stale ends on the third stale update (0.2, 0.4, 0.6).
        const float t = entry.inactiveTime + frameSeconds;
        if (t >= maxScrapeInactiveTimer || !entry.active || !context)
        {
            entry.active = false;
            entry.inactiveTime = t;
            if (context)
            {
                ReleaseParams(*m_owner, entry.paramId);
                if (entry.started && entry.handle.id != 0)
                {
                    m_owner->StopEvent(entry.handle);
                }
            }
            entry.paramId = 0;
            entry.handle = {};
            finished.push_back(slot);
            continue;
        }
        // Nothing here announces the end of a contact, so an old report time is what shows that
        // the bodies have parted; a body that has slowed down counts as inactive too.
        const bool fresh = entry.speed >= minScrapeTangentVelocity &&
                           worldTime - entry.report.time <= maxScrapeStaleContactInfo;
        entry.inactiveTime = fresh ? 0.0f : t;
        entry.age += frameSeconds;
        // The contact must have lasted and also be fresh in this very update, so short grazes stay
        // silent. With the default 0.0667 and frames of 0.03 the event starts on the third update,
        // at age 0.09.
        if (entry.handle.id == 0 && !entry.started && entry.age >= minScrapeStartTimer &&
            entry.inactiveTime < 0.000001f)
        {
            if (entry.eventKey == dca::Key::INVALID)
            {
                // Marked inactive, so the next update finishes the entry.
                entry.active = false;
                continue;
            }
            const int32_t paramId = m_owner->AllocateTriggerParams();
            if (paramId == 0)
            {
                // The entry stays unstarted, so the next update tries again while the contact is
                // fresh.
                continue;
            }
            entry.paramId = paramId;
            m_owner->SetTriggerParam(paramId, kContactMass, std::fabs(entry.report.mass));
            m_owner->SetTriggerParam(paramId, kScrapeVelocity, std::fabs(entry.speed));
            m_owner->SetVariable(TerrainMaterialVariable(), entry.terrainMaterial);
            m_owner->SetVariable(ObjectMaterialVariable(), entry.objectMaterial);
            entry.handle =
                m_owner->TriggerEvent(entry.eventKey, 1, 0.0f, EventTransform(entry.report));
            // Set even if TriggerEvent answered with id 0, so one scrape triggers its event only
            // once.
            entry.started = true;
        }
    }
}
}  // namespace Phy
