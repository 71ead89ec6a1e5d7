#pragma once

// The eight on-hit buff templates of weapon blueprints ("on_hit_buffs") and the actions each
// compiles into: extra damage (over time), knock-back, slow, armour defence, heal, wielder
// energy, nested buffs with a chance, and an animator action on enemies hit. Chances roll
// each time the hit's actions run, on the synchronised stream (probability actions). They
// build action descriptions of this layer, so the mod registers them with the action
// creators; a second call changes nothing.

void RegisterWeaponBuffCreators();
