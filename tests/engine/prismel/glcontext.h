#pragma once

// A GL 4.5 core context made current on the calling thread for tests of GL-side texture work
// that need no device: surfaceless EGL on the software rasteriser. Made once for the process
// and kept (the display is never terminated). Tests without an EGL device skip, naming EGL's
// error.

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace testsupport
{
struct TestGLContext
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string failure;  // empty when the context is current
};

inline std::string EGLErrorText(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", step,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

inline TestGLContext MakeTestGLContext()
{
    setenv("LP_NUM_THREADS", "2", 0);
    TestGLContext made;
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        made.failure = "eglGetPlatformDisplayEXT is missing";
        return made;
    }
    made.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (made.display == EGL_NO_DISPLAY || !eglInitialize(made.display, nullptr, nullptr))
    {
        made.failure = EGLErrorText("eglInitialize");
        return made;
    }
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        made.failure = EGLErrorText("eglBindAPI");
        return made;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    made.context = eglCreateContext(made.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (made.context == EGL_NO_CONTEXT)
    {
        made.failure = EGLErrorText("eglCreateContext");
        return made;
    }
    if (!eglMakeCurrent(made.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made.context))
    {
        made.failure = EGLErrorText("eglMakeCurrent");
    }
    return made;
}

// The process's test context, current on this thread; the reason when there is none.
inline const TestGLContext& RequireTestGLContext()
{
    static const TestGLContext context = MakeTestGLContext();
    if (context.failure.empty())
    {
        eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.context);
    }
    return context;
}
}  // namespace testsupport

// Makes the test context current or skips the test naming EGL's error.
#define AFL2_REQUIRE_TEST_GL_CONTEXT()                                                  \
    do                                                                                  \
    {                                                                                   \
        const std::string& afl2GlFailure = testsupport::RequireTestGLContext().failure; \
        if (!afl2GlFailure.empty())                                                     \
        {                                                                               \
            GTEST_SKIP() << "no EGL device: " << afl2GlFailure;                         \
        }                                                                               \
    } while (false)
