#pragma once

// The data store the front-end forms read (tips, ranks, heroes). Created once by the
// "System Config" start-up step and destroyed by its unload. Main thread.

class UIDataStore
{
public:
    // False when the store exists already.
    static bool Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static UIDataStore* Instance();
};
