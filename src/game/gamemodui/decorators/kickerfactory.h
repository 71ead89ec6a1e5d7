#pragma once

// How the decorator manager makes the four kickers: the pooled floating text and the three
// kickers made from requests (objective text, level-up, wargear drop). Each function fits one
// hook of DecoratorFactory; SetKickerHooks fills the kickers' hooks.

#include "game/gamemodui/decorators/decoratormanager.h"

class Decorator;

// One pooled floating-text kicker, hidden and free.
Decorator* CreateTextKicker();
// Shows the request on a pooled text kicker whose target the manager has set: the style
// flags and key, the text, the colour, then the "start" part. Nothing for a decorator of
// another class.
void StartTextKicker(Decorator& kicker, const KickerRequest& request);
// Whether a pooled kicker's timeline has ended since it was started: a text kicker's own free
// flag (it never reports finished); for another decorator, its finished flag.
bool IsTextKickerFree(const Decorator& kicker);
// An objective text with the request's text and colour.
Decorator* CreateObjectiveTextKicker(const KickerRequest& request);
// A level-up notice (its movie shows it all).
Decorator* CreateLevelUpKicker(const KickerRequest& request);
// A wargear-drop notice with the request's item name, colour and icon.
Decorator* CreateWargearDropKicker(const KickerRequest& request);

// createTextKicker, startTextKicker, createObjectiveText, createLevelUp, createWargearDrop, the
// pooled kickers' free test and the objective texts' closing.
void SetKickerHooks(DecoratorFactory& factory);
