#include "engine/prismel/gl/glcontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/prismel/gl/glheaders.h"

namespace pm::gl
{
namespace
{
struct ReleasedName
{
    NameKind kind;
    uint32_t name;
};

// Guards everything below; the context itself is used on its thread only.
std::mutex g_mutex;
EGLDisplay g_display = EGL_NO_DISPLAY;  // kept once initialised: never terminated
uint32_t g_platformForTest = 0;
EGLContext g_context = EGL_NO_CONTEXT;
EGLDisplay g_contextDisplay = EGL_NO_DISPLAY;
std::string g_renderer;
std::thread::id g_contextThread;
std::atomic<uint32_t> g_generation{0};  // 0 while no context runs
uint32_t g_lastGeneration = 0;
std::vector<ReleasedName> g_released;

const char* EGLErrorName(EGLint error)
{
    switch (error)
    {
        case EGL_SUCCESS:
            return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE:
            return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP:
            return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW:
            return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER:
            return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE:
            return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST:
            return "EGL_CONTEXT_LOST";
        default:
            return "an unknown EGL error";
    }
}

std::string Failure(const char* step)
{
    return std::string(EGLErrorName(eglGetError())) + " (" + step + ")";
}

// The display of the platform asked for, initialised; the surfaceless one is kept.
// Caller holds g_mutex.
EGLDisplay OpenDisplay(std::string& error)
{
    const uint32_t platform =
        g_platformForTest != 0 ? g_platformForTest : uint32_t{EGL_PLATFORM_SURFACELESS_MESA};
    const bool keep = g_platformForTest == 0;
    if (keep && g_display != EGL_NO_DISPLAY)
    {
        return g_display;
    }
    EGLDisplay display = eglGetPlatformDisplay(platform, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = Failure("eglGetPlatformDisplay");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        error = Failure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    if (keep)
    {
        g_display = display;
    }
    return display;
}

// A 4.5 core context without a config or surface, current on this thread.
EGLContext MakeCurrentContext(EGLDisplay display, std::string& error)
{
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        error = Failure("eglBindAPI");
        return EGL_NO_CONTEXT;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        error = Failure("eglCreateContext");
        return EGL_NO_CONTEXT;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        error = Failure("eglMakeCurrent");
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

std::string CurrentRendererName()
{
    const GLubyte* name = glGetString(GL_RENDERER);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "OpenGL";
}

void DeleteName(NameKind kind, uint32_t name)
{
    switch (kind)
    {
        case NameKind::Texture:
            glDeleteTextures(1, &name);
            break;
        case NameKind::Buffer:
            glDeleteBuffers(1, &name);
            break;
        case NameKind::VertexArray:
            glDeleteVertexArrays(1, &name);
            break;
        case NameKind::Program:
            glDeleteProgram(name);
            break;
        case NameKind::Framebuffer:
            glDeleteFramebuffers(1, &name);
            break;
        case NameKind::Renderbuffer:
            glDeleteRenderbuffers(1, &name);
            break;
    }
}

bool OnContextThread()
{
    return g_context != EGL_NO_CONTEXT && g_contextThread == std::this_thread::get_id();
}
}  // namespace

bool IsContextThread()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return OnContextThread();
}

uint32_t GetContextGeneration()
{
    return g_generation.load();
}

void ReleaseName(NameKind kind, uint32_t name, uint32_t generation)
{
    if (name == 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (generation == 0 || generation != g_generation.load())
    {
        return;  // its context is gone, and the name with it
    }
    if (OnContextThread())
    {
        DeleteName(kind, name);
        return;
    }
    g_released.push_back({kind, name});
}

bool CheckErrors(const char* operation)
{
#ifdef NDEBUG
    (void)operation;
    return true;
#else
    if (!IsContextThread())
    {
        return true;
    }
    bool clean = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        dbTracef("PRISMEL -- GL error 0x%04x after %s", static_cast<uint32_t>(error), operation);
        clean = false;
    }
    return clean;
#endif
}

bool ProbeRenderer(std::string& renderer, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_context != EGL_NO_CONTEXT)
    {
        renderer = g_renderer;
        return true;
    }
    EGLDisplay display = OpenDisplay(error);
    if (display == EGL_NO_DISPLAY)
    {
        return false;
    }
    EGLContext context = MakeCurrentContext(display, error);
    if (context == EGL_NO_CONTEXT)
    {
        return false;
    }
    renderer = CurrentRendererName();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    return true;
}

bool StartContext(std::string& renderer, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_context != EGL_NO_CONTEXT)
    {
        error = "a GL context runs already";
        return false;
    }
    EGLDisplay display = OpenDisplay(error);
    if (display == EGL_NO_DISPLAY)
    {
        return false;
    }
    EGLContext context = MakeCurrentContext(display, error);
    if (context == EGL_NO_CONTEXT)
    {
        return false;
    }
    g_context = context;
    g_contextDisplay = display;
    g_contextThread = std::this_thread::get_id();
    g_renderer = CurrentRendererName();
    renderer = g_renderer;
    g_released.clear();
    g_generation.store(++g_lastGeneration);
    return true;
}

void DeleteReleasedNames()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!OnContextThread())
    {
        return;
    }
    for (const ReleasedName& released : g_released)
    {
        DeleteName(released.kind, released.name);
    }
    g_released.clear();
}

void StopContext()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_context == EGL_NO_CONTEXT)
    {
        return;
    }
    eglMakeCurrent(g_contextDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_contextDisplay, g_context);
    g_context = EGL_NO_CONTEXT;
    g_contextDisplay = EGL_NO_DISPLAY;
    g_contextThread = std::thread::id();
    g_released.clear();
    g_generation.store(0);
}

void SetDisplayPlatformForTest(uint32_t platform)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_platformForTest = platform;
}
}  // namespace pm::gl
