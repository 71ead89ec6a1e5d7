#include "game/simvis/debriscontacts.h"

#include <utility>

#include "engine/util/resource/refbase.h"
#include "game/simvis/animatorcontactowner.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/physics/contactmanager.h"
#include "shared/havok/physics/phyfxphyworldenv.h"

namespace
{
std::string VariableText(const AnimatorDCAContext& context, const char* name)
{
    dca::Key value;
    if (!context.FindVariable(dca::GetKey(name), value) || value == dca::Key::INVALID)
    {
        return std::string();
    }
    return dca::GetString(value);
}
}  // namespace

namespace SimVis
{
// Shared with the callbacks the debris bodies hold, so that a body outliving this listener
// finds it gone instead of a freed manager.
struct DebrisContacts::Hub
{
    // The debris visual's view for one blueprint; it keeps the events fired.
    class Owner final : public AnimatorContactOwner
    {
    public:
        Owner(AnimatorVisual* visual, Hub& hub) : AnimatorContactOwner(visual), m_hub(hub) {}

        Phy::ContactEventHandle TriggerEvent(dca::Key event, int32_t flag, float parameter,
                                             const Math::Matrix43f& transform) override
        {
            m_hub.Record(event, transform.Row(3));
            return AnimatorContactOwner::TriggerEvent(event, flag, parameter, transform);
        }

    private:
        Hub& m_hub;
    };

    struct Entry
    {
        Inv::RefBase blueprint;  // keeps the slot counter alive
        std::unique_ptr<Owner> owner;
        std::unique_ptr<Phy::ContactManager> manager;
    };

    void Record(dca::Key event, const Math::Vector3f& at)
    {
        if (event == dca::GetKey("system\\trigger_havokcollision"))
        {
            ++impacts;
        }
        else if (event == dca::GetKey("system\\trigger_havokscrape"))
        {
            ++scrapes;
        }
        if (fired.size() < kMaxKeptEvents)
        {
            const AnimatorDCAContext& context = visual->GetDCAContext();
            fired.push_back({dca::GetString(event), VariableText(context, "object_material"),
                             VariableText(context, "terrain_material"), at});
        }
    }

    // The manager of the blueprint's slots (made on its first body); null without slots.
    Phy::ContactManager* ManagerFor(const Inv::RefBase& blueprint)
    {
        const auto* data = dynamic_cast<const Phy::PhyBluePrint*>(blueprint.GetResourceData());
        const int32_t* counter = data != nullptr ? data->GetSlotCounter() : nullptr;
        if (counter == nullptr)
        {
            return nullptr;
        }
        for (Entry& entry : entries)
        {
            if (entry.blueprint == blueprint)
            {
                return entry.manager.get();
            }
        }
        Entry entry;
        entry.blueprint = blueprint;
        entry.owner = std::make_unique<Owner>(visual.get(), *this);
        entry.owner->SetBoundSlotCounter(counter);
        entry.manager = std::make_unique<Phy::ContactManager>(entry.owner.get(), counter);
        entries.push_back(std::move(entry));
        return entries.back().manager.get();
    }

    std::unique_ptr<AnimatorVisual> visual;
    std::vector<Entry> entries;
    bool alive = true;
    uint32_t impacts = 0;
    uint32_t scrapes = 0;
    std::vector<FiredEvent> fired;
};

DebrisContacts::DebrisContacts(const std::string& objectMaterial) : m_hub(std::make_shared<Hub>())
{
    m_hub->visual =
        std::make_unique<AnimatorVisual>(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u);
    MaterialManager* materials = MaterialManager::Instance();
    if (materials != nullptr && !objectMaterial.empty())
    {
        m_hub->visual->SetMaterialID(
            materials->AddMaterial(Dictionary::Instance().GetKey(objectMaterial.c_str())));
    }
}

DebrisContacts::~DebrisContacts()
{
    Detach();
    m_hub->alive = false;
    m_hub->entries.clear();
}

bool DebrisContacts::Attach()
{
    Phy::FXPhysicsIntegration* integration = Phy::GetFXPhysicsIntegration();
    if (integration == nullptr)
    {
        return false;
    }
    integration->SetDebrisContactSource(
        [hub = m_hub](const Inv::RefBase& blueprint) -> Phy::FXDebrisContactTarget
        {
            Phy::ContactManager* manager = hub->alive ? hub->ManagerFor(blueprint) : nullptr;
            if (manager == nullptr)
            {
                return {};
            }
            return {reinterpret_cast<intptr_t>(static_cast<Phy::ColCBContextBase*>(manager)),
                    [hub](const Phy::ContactReport& report, intptr_t self, intptr_t other)
                    {
                        if (hub->alive)
                        {
                            Phy::ContactManager::ContactCallback(report, self, other);
                        }
                    }};
        });
    return true;
}

void DebrisContacts::Detach()
{
    if (Phy::FXPhysicsIntegration* integration = Phy::GetFXPhysicsIntegration())
    {
        integration->SetDebrisContactSource({});
    }
}

void DebrisContacts::Update(float frameSeconds)
{
    for (Hub::Entry& entry : m_hub->entries)
    {
        entry.manager->Update(frameSeconds);
    }
}

uint32_t DebrisContacts::GetImpactCount() const
{
    return m_hub->impacts;
}

uint32_t DebrisContacts::GetScrapeCount() const
{
    return m_hub->scrapes;
}

const std::vector<DebrisContacts::FiredEvent>& DebrisContacts::GetFiredEvents() const
{
    return m_hub->fired;
}

size_t DebrisContacts::GetManagerCount() const
{
    return m_hub->entries.size();
}
}  // namespace SimVis
