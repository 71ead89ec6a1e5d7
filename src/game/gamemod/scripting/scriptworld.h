#pragma once

// The game world a scenario script works on; a script error ("No game world") when there is
// none.

class ModWorld;

ModWorld& ScriptWorld();
