/*
 * Turns the contacts of effect debris into events on one shared AnimatorVisual and records what
 * was fired. Attach installs a source in the physics integration; for a blueprint with slots it
 * makes a Hub::Piece, with its own owner and contact manager, and returns a callback that holds
 * the piece. Contact reports reach the manager through that callback, Update advances the
 * managers, and the events they trigger pass through the owner into the hub's record. The
 * listener, the source and the pieces share the hub, whose alive flag cuts off reports once the
 * listener is destroyed.
 */
#include "game/simvis/debriscontacts.h"

#include <algorithm>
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
// A variable that is not found and one holding the invalid key both read as empty text.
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
// The debris visual and what its events did, shared with every piece: a body outliving the
// listener finds it no longer alive instead of a freed object.
struct DebrisContacts::Hub
{
    // The debris visual's view for one piece; it tells the hub of the events fired.
    class Owner final : public AnimatorContactOwner
    {
    public:
        Owner(AnimatorVisual* visual, Hub& hub) : AnimatorContactOwner(visual), m_hub(hub) {}

        Phy::ContactEventHandle TriggerEvent(dca::Key event, int32_t flag, float parameter,
                                             const Math::Matrix43f& transform) override
        {
            // Recorded before the base class handles the event, so the material variables are read
            // as they stood when it was triggered.
            m_hub.Record(event, transform.Row(3));
            return AnimatorContactOwner::TriggerEvent(event, flag, parameter, transform);
        }

    private:
        // A plain reference is enough: the Piece that owns this object also holds the hub, in a
        // member declared earlier and so destroyed later.
        Hub& m_hub;
    };

    // One piece's contact manager, held by the callback its body carries: it goes with the body.
    struct Piece
    {
        std::shared_ptr<Hub> hub;  // first: the visual outlives the owner
        Inv::RefBase blueprint;    // keeps the slot counter alive
        std::unique_ptr<Owner> owner;
        // Declared last and so destroyed first, while the owner and the slot counter it was built
        // with still exist.
        std::unique_ptr<Phy::ContactManager> manager;
    };

    // The counters have no limit, but only the first kMaxKeptEvents events are stored: after 300
    // impacts and nothing else, impacts is 300 and fired holds 256. An event with another name is
    // stored without being counted.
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

    // A new piece's manager over the blueprint's slots; null without slots.
    static std::shared_ptr<Piece> MakePiece(const std::shared_ptr<Hub>& hub,
                                            const Inv::RefBase& blueprint)
    {
        // A resource without data, or with data of another kind, gives null here and so ends
        // without a piece.
        const auto* data = dynamic_cast<const Phy::PhyBluePrint*>(blueprint.GetResourceData());
        const int32_t* counter = data != nullptr ? data->GetSlotCounter() : nullptr;
        if (counter == nullptr)
        {
            return nullptr;
        }
        auto piece = std::make_shared<Piece>();
        piece->hub = hub;
        piece->blueprint = blueprint;
        piece->owner = std::make_unique<Owner>(hub->visual.get(), *hub);
        piece->owner->SetBoundSlotCounter(counter);
        piece->manager = std::make_unique<Phy::ContactManager>(piece->owner.get(), counter);
        // The list holds weak references because each piece holds the hub: strong ones would form
        // a cycle and keep pieces alive after their bodies are gone.
        hub->pieces.push_back(piece);
        return piece;
    }

    std::unique_ptr<AnimatorVisual> visual;
    std::vector<std::weak_ptr<Piece>> pieces;  // those whose body still exists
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
    // The source goes first so that no new piece is made; the flag then silences the callbacks
    // that bodies still hold. The hub itself lives until the last of its holders lets go.
    Detach();
    m_hub->alive = false;
    m_hub->pieces.clear();
}

bool DebrisContacts::Attach()
{
    Phy::FXPhysicsIntegration* integration = Phy::GetFXPhysicsIntegration();
    if (integration == nullptr)
    {
        return false;
    }
    // The source captures the shared hub and not this, so it does not depend on the listener's
    // lifetime.
    integration->SetDebrisContactSource(
        [hub = m_hub](const Inv::RefBase& blueprint) -> Phy::FXDebrisContactTarget
        {
            std::shared_ptr<Hub::Piece> piece =
                hub->alive ? Hub::MakePiece(hub, blueprint) : nullptr;
            if (piece == nullptr)
            {
                return {};
            }
            // Converted to the base before the integer cast: the base part may lie at another
            // address than the manager, and an integer carries no type by which to adjust it
            // later.
            const auto* context = static_cast<const Phy::ColCBContextBase*>(piece->manager.get());
            // The captured piece is the lasting strong reference: when the last copy of this
            // callback is destroyed, the manager goes too.
            return {reinterpret_cast<intptr_t>(context),
                    [piece](const Phy::ContactReport& report, intptr_t self, intptr_t other)
                    {
                        if (piece->hub->alive)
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
        // Only the source is cleared. Callbacks already handed out keep reporting, and Update
        // still drives their managers.
        integration->SetDebrisContactSource({});
    }
}

void DebrisContacts::Update(float frameSeconds)
{
    std::erase_if(m_hub->pieces,
                  [](const std::weak_ptr<Hub::Piece>& piece) { return piece.expired(); });
    // A copy: a manager's events cannot end a piece, but the list is the hub's.
    const std::vector<std::weak_ptr<Hub::Piece>> pieces = m_hub->pieces;
    for (const std::weak_ptr<Hub::Piece>& held : pieces)
    {
        // The lock keeps the piece alive through its own update, even if its body lets go of the
        // callback meanwhile.
        if (const std::shared_ptr<Hub::Piece> piece = held.lock())
        {
            piece->manager->Update(frameSeconds);
        }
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
    // This is the live list, not a copy: later events are appended to it, which can move its
    // elements.
    return m_hub->fired;
}

size_t DebrisContacts::GetManagerCount() const
{
    // Expired pieces stay in the list until the next Update, so its size may be too high: five
    // entries with two bodies gone count as 3.
    return static_cast<size_t>(std::count_if(m_hub->pieces.begin(), m_hub->pieces.end(),
                                             [](const std::weak_ptr<Hub::Piece>& piece)
                                             { return !piece.expired(); }));
}
}  // namespace SimVis
