/*
 * Reads the named text with an empty default and a length cap, then converts it to a key.
 */
#include "game/gamemod/simulation/actions/animatorkeyreader.h"

#include <string>

#include "engine/util/attrib/propreaders.h"

dca::Key ReadAnimatorKey(const AttributesInterface& attributes, std::string_view name)
{
    std::string text;
    prop::GetStringWithDefault(attributes, name, {}, kMaxAnimatorKeyLength, text);
    return dca::GetKey(text);
}
