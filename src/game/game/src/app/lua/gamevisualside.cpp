/*
 * Holds the one do-nothing GameVisualSide that callers of Null share.
 */
#include "game/game/src/app/lua/gamevisualside.h"

GameVisualSide& GameVisualSide::Null()
{
    static GameVisualSide none;
    return none;
}
