/*
 * Wraps animator visuals of the visualisation manager so that the front-end stage can drive its
 * models through the FrontEndModelVisual interface. CreateModel asks the manager for an object,
 * queues its attachments and returns a wrapper that borrows the object. Each wrapper lists itself
 * in s_madeVisuals while it lives, and the ray query uses that list to turn the manager's objects
 * back into wrappers. Destroying a wrapper leaves its object alive, so the object has to be
 * released through QueueObjectUpdate while the wrapper still exists.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendmodelvisual.h"

#include <algorithm>
#include <string>

#include "engine/util/dictionary.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "shared/renderanim/rendermodelinstance.h"

// ---------------------------------------------------------------------------------------------
// Team colours

TeamColourScheme::TeamColourScheme() = default;

// Replaces the whole colour record; `value` keeps what it had.
void TeamColourScheme::Fill(const TeamColourManager& manager, const Chapter& chapter)
{
    colours = AnimatorVisual::TeamColourRecord::FromChapter(manager, chapter);
}

// ---------------------------------------------------------------------------------------------
// Model factory

namespace
{
// Not owned here. Null selects the default factory in Instance().
FrontEndModelFactory* s_installedFactory = nullptr;

// The stage names attachments by dca::Key while the animator visual wants a Dictionary::Key, so
// the key goes through its text to reach the other key type.
Dictionary::Key AttachmentName(dca::Key key)
{
    return Dictionary::Instance().GetKey(dca::GetString(key));
}

class AnimatorModelVisual;
// The visuals the default factory made and that still live, for its ray query.
std::vector<const AnimatorModelVisual*> s_madeVisuals;

// A model's animator visual, made and destroyed through the visualisation manager.
class AnimatorModelVisual final : public FrontEndModelVisual
{
public:
    explicit AnimatorModelVisual(AnimatorVisual& visual) : m_visual(visual)
    {
        // The constructor adds the address and the destructor removes it, so the ray query can't
        // meet a dead wrapper.
        s_madeVisuals.push_back(this);
    }
    ~AnimatorModelVisual() override
    {
        // Touches the list alone and never m_visual, so a wrapper may be destroyed after the
        // manager has destroyed its object.
        s_madeVisuals.erase(std::remove(s_madeVisuals.begin(), s_madeVisuals.end(), this),
                            s_madeVisuals.end());
    }
    // A copy would share the visual without being in s_madeVisuals, as only the constructor above
    // registers.
    AnimatorModelVisual(const AnimatorModelVisual&) = delete;
    AnimatorModelVisual& operator=(const AnimatorModelVisual&) = delete;

    void SetState(dca::Key variable, dca::Key value) override
    {
        m_visual.SetState(variable, value);
    }
    dca::Key GetState(dca::Key variable) const override
    {
        return m_visual.FindStateValue(variable);
    }
    // Keep the returned id: it is what StopAction needs to end this action.
    int32_t StartAction(dca::Key action) override
    {
        return m_visual.StartAction(action, 0.0f, true, 0, Dictionary::Key::INVALID, nullptr).id;
    }
    // Ids are the visual's own and unique: the action stops wherever it runs.
    void StopAction(int32_t id, dca::Key /*attachment*/) override
    {
        m_visual.StopAction(id, Dictionary::Key::INVALID);
    }
    void Attach(dca::Key attachment) override
    {
        m_visual.RequestAttach(AttachmentName(attachment));
    }
    void Detach(dca::Key attachment) override
    {
        m_visual.RequestDetach(AttachmentName(attachment));
    }
    void SetTeamColour(const TeamColourScheme& scheme) override
    {
        m_visual.SetTeamColour(scheme.colours, Dictionary::Key::INVALID);
    }
    void SetTransform(const Math::Matrix43f& transform) override
    {
        m_visual.SetTransform(transform);
    }
    Math::Matrix43f GetTransform() const override { return m_visual.GetTransform(); }
    // A negative index from FindMarker means that the name is unknown; the test comes first so
    // that such an index is never used for the transform lookup.
    bool GetMarkerTransform(const char* name, Math::Matrix43f& out) const override
    {
        const int32_t marker = m_visual.FindMarker(name);
        return marker >= 0 && m_visual.GetMarkerTransform(marker, out);
    }
    // The manager's record too: its views draw only the objects it holds shown.
    void SetVisible(bool visible) override
    {
        m_visual.SetVisible(visible);
        // Without a manager only the visual's own flag changes.
        if (Viz::Manager* manager = Viz::Manager::Instance())
        {
            manager->SetObjectVisible(&m_visual, visible);
        }
    }
    void Refresh() override { m_visual.RefreshPendingWork(); }
    // The visualisation manager updates its objects itself.
    void Update(float /*seconds*/) override {}
    Visual* GetVisual() const override { return &m_visual; }
    bool GetBoundsCentre(Math::Vector3f& centre) const override
    {
        // The mean of the drawn attachments' box centres.
        Math::Vector3f sum;
        int32_t count = 0;
        for (size_t i = 0; i < m_visual.GetAttachmentCount(); ++i)
        {
            const AnimatorAttachment& attachment = m_visual.GetAttachment(i);
            // Detached attachments and those without a model don't count, so they can't pull the
            // centre away from what is drawn.
            if (!attachment.IsDetached() && attachment.GetModelInstance().GetModel() != nullptr)
            {
                sum = sum + attachment.GetWorldBox().centre;
                ++count;
            }
        }
        // Leaves `centre` untouched and avoids dividing by zero when nothing counted.
        if (count == 0)
        {
            return false;
        }
        // Each box weighs the same whatever its size: centres at x = 2 and x = 6 sum to 8, and 8 *
        // 0.5 gives 4.
        centre = sum * (1.0f / static_cast<float>(count));
        return true;
    }

private:
    // Borrowed from the manager. Once QueueObjectUpdate has run, the methods that forward to it
    // must not be called.
    AnimatorVisual& m_visual;
};

// The models as animator visuals of the visualisation manager; none without one.
class VizModelFactory final : public FrontEndModelFactory
{
public:
    std::unique_ptr<FrontEndModelVisual> CreateModel(
        const std::string& animator, const std::vector<dca::Key>& attachments) override
    {
        Viz::Manager* manager = Viz::Manager::Instance();
        if (manager == nullptr || animator.empty())
        {
            return nullptr;
        }
        // The factory goes by the art path; an entity names its animator below "art".
        const std::string path =
            AnimatorVisualFactory::IsArtName(animator) ? animator : "art\\" + animator;
        const Math::Matrix43f identity;
        Viz::Object* object =
            manager->CreateObject(path.c_str(), const_cast<Math::Matrix43f*>(&identity), 0);
        // The cast also yields null for a null object, so the test below covers both a failed
        // creation and an object of another type.
        auto* visual = dynamic_cast<AnimatorVisual*>(object);
        if (visual == nullptr)
        {
            if (object != nullptr)
            {
                // No wrapper will refer to this object, so it is handed back here or it would stay
                // with the manager.
                manager->DestroyObject(object);
            }
            return nullptr;
        }
        for (const dca::Key key : attachments)
        {
            // Invalid keys are skipped, so a list may contain empty slots.
            if (key.IsValid())
            {
                visual->RequestAttach(AttachmentName(key));
            }
        }
        return std::make_unique<AnimatorModelVisual>(*visual);
    }
    // Destroys the manager's object at once but not the wrapper, which still belongs to the caller
    // and should be dropped next.
    void QueueObjectUpdate(FrontEndModelVisual& visual) override
    {
        Viz::Manager* manager = Viz::Manager::Instance();
        if (manager != nullptr && visual.GetVisual() != nullptr)
        {
            manager->DestroyObject(visual.GetVisual());
        }
    }
    void QueryRay(const Math::Rayf& ray, std::vector<const FrontEndModelVisual*>& hits) override
    {
        Viz::Manager* manager = Viz::Manager::Instance();
        if (manager == nullptr)
        {
            return;
        }
        std::vector<Viz::Object*> objects;
        objects.reserve(8);
        manager->QueryRay(ray, nullptr, objects);
        // The manager may also report objects that this factory didn't make; they match no wrapper
        // and are left out. Looping over the objects on the outside keeps the manager's order: for
        // objects A, X, B with X foreign, `hits` gains A's wrapper and then B's.
        for (const Viz::Object* object : objects)
        {
            for (const AnimatorModelVisual* made : s_madeVisuals)
            {
                if (made->GetVisual() == object)
                {
                    hits.push_back(made);
                    break;
                }
            }
        }
    }
};
}  // namespace

FrontEndModelFactory& FrontEndModelFactory::Instance()
{
    static VizModelFactory visuals;
    return s_installedFactory != nullptr ? *s_installedFactory : visuals;
}

// Takes no ownership, so the factory must outlive its installation. References obtained earlier
// from Instance() still point at the previous factory.
void FrontEndModelFactory::Install(FrontEndModelFactory* factory)
{
    s_installedFactory = factory;
}
