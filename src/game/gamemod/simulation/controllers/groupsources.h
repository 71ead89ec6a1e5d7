#pragma once

// The sources that observed groups attach to: the world's entity and squad managers, or, for
// an object made outside a world (a test's controller, a tool), a source that knows nothing,
// so that its groups stay empty instead of dangling.

#include "engine/corvane/target/groupobs.h"

class Entity;
class Squad;

GroupObsSource<Entity>& EntityGroupSource();
GroupObsSource<Squad>& SquadGroupSource();
