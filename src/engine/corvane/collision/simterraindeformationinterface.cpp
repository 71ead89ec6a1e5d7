/*
 * Defines the three virtual destructors out of line, so deleting through a base pointer reaches
 * the derived class.
 */
#include "engine/corvane/collision/simterraindeformationinterface.h"

SimTerrainDeformationInterface::UndoDesc::~UndoDesc() = default;

SimTerrainDeformationInterface::DeformationObserver::~DeformationObserver() = default;

SimTerrainDeformationInterface::~SimTerrainDeformationInterface() = default;
