#pragma once

// A view's draw list: the draw items the render objects of one view put in while it renders,
// handed to the device sorted by their four-word keys. Made by the shader parameter registry
// (shaderparamblock.h) when the view is built, filled and submitted every frame, removed from
// the registry when the view goes. The items are not owned; they must live until the
// submission. Main thread.

#include <vector>

#include "engine/prismel/device.h"

struct ViewDrawList
{
    std::vector<const pm::DrawItem*> items;
    void* viewData = nullptr;  // the owning view's (set by the view)
};

// Sorts the items by their keys: four unsigned words, the first most significant; items of
// equal keys keep the order they were added in.
void SortViewDrawList(ViewDrawList& list);
// Sorts the items, hands each to the running device's SubmitDrawItem in that order (none
// without a device), and empties the list, keeping its storage.
void SubmitViewDrawList(ViewDrawList& list);
