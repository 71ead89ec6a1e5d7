#pragma once

// The eighteen equip-buff templates of wargear blueprints and the actions each compiles into.
// They build action descriptions of this layer, so the mod registers them with the action
// creators; a second call changes nothing.

void RegisterWargearBuffCreators();
