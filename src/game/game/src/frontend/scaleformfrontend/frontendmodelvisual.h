#pragma once

// The visuals of the front-end stage's models: what the stage does to a model's animated
// visual, the factory that makes them (the visualisation's animator visuals unless a test
// installs its own) and the colours a chapter puts on them. Main thread; presentation only.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/mod/teamcolourchapter.h"
#include "game/simvis/animatorvisual.h"

class TeamColourManager;

// The colours a chapter puts on a model: a value, then the paints as the visual keeps them,
// with the badge and the pattern texts.
struct TeamColourScheme
{
    TeamColourScheme();

    // Fills the record from the chapter's paints (looked up in the manager), badge and pattern.
    void Fill(const TeamColourManager& colours, const Chapter& chapter);

    int32_t value = 0;
    AnimatorVisual::TeamColourRecord colours;  // its badge and pattern texts end the record
};

// What the stage does to the animated visual of one of its models. The visual comes from the
// stage's model factory; tests install their own.
class FrontEndModelVisual
{
public:
    virtual ~FrontEndModelVisual() = default;

    // Sets the animator variable to the value ("animation_template" included).
    virtual void SetState(dca::Key variable, dca::Key value) = 0;
    virtual dca::Key GetState(dca::Key variable) const = 0;
    // Starts the action on the attachment named by `attachment`; the started action's id, 0
    // when nothing started.
    virtual int32_t StartAction(dca::Key action) = 0;
    virtual void StopAction(int32_t id, dca::Key attachment) = 0;
    virtual void Attach(dca::Key attachment) = 0;
    virtual void Detach(dca::Key attachment) = 0;
    virtual void SetTeamColour(const TeamColourScheme& scheme) = 0;
    virtual void SetTransform(const Math::Matrix43f& transform) = 0;
    // The transform last set (the identity before any).
    virtual Math::Matrix43f GetTransform() const = 0;
    // The world transform of the model's marker of that name; false when it has none.
    virtual bool GetMarkerTransform(const char* /*name*/, Math::Matrix43f& /*out*/) const
    {
        return false;
    }
    virtual void SetVisible(bool visible) = 0;
    // Applies pending attachments and template after a change of the wargear.
    virtual void Refresh() = 0;
    virtual void Update(float seconds) = 0;
    // The visualisation's object, for the deferred release; null when there is none.
    virtual Visual* GetVisual() const = 0;
    // The centre of the model's world box (its drawn attachments'); false when it has none.
    virtual bool GetBoundsCentre(Math::Vector3f& /*centre*/) const { return false; }
};

// Makes the visuals of the stage's models and hands them back for release.
class FrontEndModelFactory
{
public:
    virtual ~FrontEndModelFactory() = default;
    // The visual of the animator with the attachments; null when it cannot be made.
    virtual std::unique_ptr<FrontEndModelVisual> CreateModel(
        const std::string& animator, const std::vector<dca::Key>& attachments) = 0;
    // Reports the visual to the visualisation before it is destroyed.
    virtual void QueueObjectUpdate(FrontEndModelVisual& visual) = 0;
    // Appends the visuals this factory made that the ray hits, in the order the
    // visualisation's ray query finds them (`hits` is not emptied first).
    virtual void QueryRay(const Math::Rayf& ray, std::vector<const FrontEndModelVisual*>& hits) = 0;

    // The factory the stages use: the installed one, else the one over the visualisation's
    // animator visuals.
    static FrontEndModelFactory& Instance();
    // Null restores the default.
    static void Install(FrontEndModelFactory* factory);
};
