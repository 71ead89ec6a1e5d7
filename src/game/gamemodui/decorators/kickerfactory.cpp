/*
 * Makes the kickers the decorator manager asks for and binds these functions to its factory hooks.
 * A floating-text kicker is built once, hidden, and then restarted for one request after another:
 * StartTextKicker marks it busy, and IsTextKickerFree tells the manager when it can be used again.
 * The other three kinds are built anew for each request and get their target from the manager
 * afterwards.
 */
#include "game/gamemodui/decorators/kickerfactory.h"

#include "game/gamemodui/decorators/levelupkickerdecorator.h"
#include "game/gamemodui/decorators/objectivetextkickerdecorator.h"
#include "game/gamemodui/decorators/textkickerdecorator.h"
#include "game/gamemodui/decorators/wargeardropkickerdecorator.h"
#include "game/gamemodui/uitarget.h"

Decorator* CreateTextKicker()
{
    auto* kicker = new TextKickerDecorator();
    kicker->SetVisibleQuiet(false);
    return kicker;
}

void StartTextKicker(Decorator& decorator, const KickerRequest& request)
{
    auto* kicker = dynamic_cast<TextKickerDecorator*>(&decorator);
    if (kicker == nullptr)
    {
        return;
    }
    // The manager has placed the target; taking it again resets the kicker's own state.
    const UITarget target(kicker->GetTarget());
    // The argument is a local object, so it does not alias the target being replaced.
    kicker->SetTarget(target);
    kicker->SetStyleFlags(request.styleFlags);
    kicker->SetStyle(request.styleKey);
    kicker->SetText(request.text.c_str());
    // A request without a colour carries -1, which the cast turns into 0xFFFFFFFF, opaque white in
    // ARGB.
    kicker->SetTextColour(static_cast<uint32_t>(request.colour));
    kicker->SetDedupId(request.dedupId);
    if (!kicker->IsVisible())
    {
        kicker->SetVisible(true);
    }
    // Marked busy before Start, so this write cannot overwrite a free mark made once the timeline
    // runs.
    kicker->SetFree(false);
    kicker->Start();
}

bool IsTextKickerFree(const Decorator& decorator)
{
    const auto* kicker = dynamic_cast<const TextKickerDecorator*>(&decorator);
    return kicker != nullptr ? kicker->IsFree() : decorator.IsFinished();
}

Decorator* CreateObjectiveTextKicker(const KickerRequest& request)
{
    auto* kicker = new ObjectiveTextKickerDecorator();
    kicker->SetText(request.text.c_str());
    kicker->SetTextColour(static_cast<uint32_t>(request.colour));
    return kicker;
}

Decorator* CreateLevelUpKicker(const KickerRequest& /*request*/)
{
    return new LevelUpKickerDecorator();
}

Decorator* CreateWargearDropKicker(const KickerRequest& request)
{
    auto* kicker = new WargearDropKickerDecorator();
    kicker->SetItem(request.text.c_str(), static_cast<uint32_t>(request.colour), request.iconName);
    return kicker;
}

// Call it before handing the factory to DecoratorManager, which takes it by value and fills its
// pool in the constructor. createDecorator is left as it was.
void SetKickerHooks(DecoratorFactory& factory)
{
    factory.createTextKicker = CreateTextKicker;
    factory.startTextKicker = StartTextKicker;
    factory.createObjectiveText = CreateObjectiveTextKicker;
    factory.createLevelUp = CreateLevelUpKicker;
    factory.createWargearDrop = CreateWargearDropKicker;
    factory.isPooledKickerFree = IsTextKickerFree;
    factory.closeObjectiveText = [](Decorator& decorator)
    {
        if (auto* kicker = dynamic_cast<ObjectiveTextKickerDecorator*>(&decorator))
        {
            kicker->PlayClosing();
        }
        else
        {
            decorator.GotoAndPlay("closing");
        }
    };
}
