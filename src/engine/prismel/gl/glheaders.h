#pragma once

// The GL core profile declarations; the entry points come straight from libOpenGL (no loader).

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
