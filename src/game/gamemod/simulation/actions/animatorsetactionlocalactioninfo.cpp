/*
 * Fills the ally and enemy keys from separate attributes and resets the inherited delay to zero,
 * so loading again cannot keep an earlier delay.
 */
#include "game/gamemod/simulation/actions/animatorsetactionlocalactioninfo.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"

bool AnimatorSetActionLocalActionInfo::Load(AttributesInterface& attributes)
{
    allyAction = ReadAnimatorKey(attributes, "action_name_ally");
    enemyAction = ReadAnimatorKey(attributes, "action_name_enemy");
    prop::GetBoolWithDefault(attributes, "fire_and_forget", false, fireAndForget);
    delaySeconds = 0.0f;
    return true;
}
