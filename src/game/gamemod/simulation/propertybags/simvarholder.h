#pragma once

// What a player of the game mod offers to the actions that read and change its simulation
// variables; the simulation layer sees players only through it.

class SimVarCont;

class SimVarHolder
{
public:
    virtual ~SimVarHolder() = default;
    virtual SimVarCont& GetSimVars() = 0;
};
