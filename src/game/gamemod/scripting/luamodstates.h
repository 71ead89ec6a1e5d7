#pragma once

// The library "modstates": the states of an entity's or a squad's controller for scripts.
//   Entity_StateName(entity, id)        the name of the controller's state of that id; nil
//                                       for an id of ENTITY_MAXSTATES (17) or more, or none
//   Entity_StateEnabled(entity, id)     the controller has a state of that id (below 17)
//   Entity_StateProcessingEnabled(entity)  a state runs or processing is asked for
//   Squad_StateName(squad, id), Squad_StateEnabled(squad, id)  the same below
//                                       SQUAD_MAXSTATES (20)
// An entity or squad without a controller answers nil or false. Reading only.

#include "engine/velloc/lualibrary.h"

class LuaModStates : public LuaLibrary
{
public:
    static constexpr const char* kName = "modstates";
    bool Register(Velloc& state) override;
};
