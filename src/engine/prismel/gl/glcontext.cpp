/*
 * Runs a single surfaceless EGL context for OpenGL 4.5 core and hands GL names back to it from
 * whatever thread lets go of them. StartContext records the context, its thread and a new
 * generation in one mutex-guarded state; StopContext clears them again. ReleaseName compares the
 * caller's generation with the running one, then deletes at once on the context thread or queues
 * the name for DeleteReleasedNames. A separate binding epoch tells callers that cache GL bindings
 * when to set them again.
 */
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
// A name waiting for the context thread. It carries no generation, because the queue is emptied at
// each start and stop and so holds names of the running context only.
struct ReleasedName
{
    NameKind kind;
    uint32_t name;
};

// The context's state. Never destroyed: objects released at exit may come after it.
struct State
{
    std::mutex mutex;  // guards everything below; the context is used on its thread only
    EGLDisplay display = EGL_NO_DISPLAY;  // kept once initialised: never terminated
    uint32_t platformForTest = 0;
    EGLContext context = EGL_NO_CONTEXT;
    // Kept apart from `display`, which stays unset for a test platform; StopContext needs the
    // display the context was really made on.
    EGLDisplay contextDisplay = EGL_NO_DISPLAY;
    std::string renderer;
    std::thread::id contextThread;
    std::atomic<uint32_t> generation{0};  // 0 while no context runs
    // Survives StopContext, so a generation is not handed out again at the next start: contexts
    // get 1, then 2, with 0 in between.
    uint32_t lastGeneration = 0;
    std::vector<ReleasedName> released;
};

State& TheState()
{
    static State* const state = new State;
    return *state;
}

// Starts at 1, so a cached epoch of 0, as in a new GLBackend, does not match and the first use
// sets its bindings.
std::atomic<uint32_t> g_bindingEpoch{1};

// The context current on this thread: every context is made current through MakeCurrent.
thread_local EGLContext t_currentContext = EGL_NO_CONTEXT;

// Binds without surfaces, since drawing goes into framebuffer objects. The thread's record changes
// only on success; after a failure it still names the context before.
bool MakeCurrent(EGLDisplay display, EGLContext context)
{
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        return false;
    }
    t_currentContext = context;
    return true;
}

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

// Reads and resets EGL's error for this thread, so it has to come right after the failed step,
// before another EGL call replaces the code. Gives for instance "EGL_BAD_ALLOC
// (eglCreateContext)".
std::string Failure(const char* step)
{
    return std::string(EGLErrorName(eglGetError())) + " (" + step + ")";
}

// The display of the platform asked for, initialised; the surfaceless one is kept.
// Caller holds TheState().mutex.
EGLDisplay OpenDisplay(std::string& error)
{
    State& state = TheState();
    const uint32_t platform = state.platformForTest != 0 ? state.platformForTest
                                                         : uint32_t{EGL_PLATFORM_SURFACELESS_MESA};
    const bool keep = state.platformForTest == 0;
    // Only the surfaceless display is reused; a test platform is asked for and initialised on each
    // call, and leaves the kept one untouched.
    if (keep && state.display != EGL_NO_DISPLAY)
    {
        return state.display;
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
        state.display = display;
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
    if (!MakeCurrent(display, context))
    {
        // The error text is taken before the context is destroyed, as eglDestroyContext would
        // overwrite the error code.
        error = Failure("eglMakeCurrent");
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

// Needs a current context. The name is copied into a string because GL owns the text and
// ProbeRenderer destroys its context right afterwards.
std::string CurrentRendererName()
{
    const GLubyte* name = glGetString(GL_RENDERER);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "OpenGL";
}

// Caller holds the mutex and has the context current on this thread.
void DeleteName(NameKind kind, uint32_t name)
{
    ForgetBindings();  // a deleted name leaves every binding it had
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

// Caller holds the mutex. Code already under the lock must use this and not IsContextThread, which
// would lock the non-recursive mutex a second time.
bool OnContextThread()
{
    State& state = TheState();
    return state.context != EGL_NO_CONTEXT && state.contextThread == std::this_thread::get_id();
}
}  // namespace

bool IsContextThread()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return OnContextThread();
}

void* GetCurrentContext()
{
    return t_currentContext;
}

uint32_t GetBindingEpoch()
{
    return g_bindingEpoch.load(std::memory_order_relaxed);
}

// Callers compare epochs for equality only, as GLBackend::SetTransform does before it skips
// glViewport, so relaxed order is enough.
void ForgetBindings()
{
    g_bindingEpoch.fetch_add(1, std::memory_order_relaxed);
}

// Read without the mutex, which is why the field is atomic. An owner keeps the value beside its GL
// name and passes both to ReleaseName.
uint32_t GetContextGeneration()
{
    State& state = TheState();
    return state.generation.load();
}

void ReleaseName(NameKind kind, uint32_t name, uint32_t generation)
{
    State& state = TheState();
    if (name == 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // A name made under generation 1 and released under generation 2 is dropped: the new context
    // may have given the same number to another object. The lock keeps the context from stopping
    // between this check and the deletion.
    if (generation == 0 || generation != state.generation.load())
    {
        return;  // its context is gone, and the name with it
    }
    if (OnContextThread())
    {
        DeleteName(kind, name);
        return;
    }
    // Waits here until DeleteReleasedNames runs on the context thread, which GLBackend::BeginFrame
    // sees to.
    state.released.push_back({kind, name});
}

bool CheckErrors(const char* operation)
{
#ifdef NDEBUG
    (void)operation;
    // With NDEBUG the result is always true, so a caller that must know of a failure needs a
    // further test, like the framebuffer status in GLBackend::SetFrameSize.
    return true;
#else
    // Takes the mutex, so CheckErrors must not be called while it is held.
    if (!IsContextThread())
    {
        return true;
    }
    bool clean = true;
    // GL can hold several error flags and each call clears one, hence the loop; flags left over
    // would be blamed on the next operation.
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
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A running context answers from its stored name, so probing neither replaces the current
    // context nor touches the generation.
    if (state.context != EGL_NO_CONTEXT)
    {
        renderer = state.renderer;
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
    // Unbound first, because EGL puts off destroying a context while it is current.
    MakeCurrent(display, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    return true;
}

bool StartContext(std::string& renderer, std::string& error)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.context != EGL_NO_CONTEXT)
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
    state.context = context;
    state.contextDisplay = display;
    state.contextThread = std::this_thread::get_id();
    state.renderer = CurrentRendererName();
    renderer = state.renderer;
    state.released.clear();
    // Published after the other fields are set; from here on names can be released against this
    // generation.
    state.generation.store(++state.lastGeneration);
    ForgetBindings();
    return true;
}

void DeleteReleasedNames()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // On another thread the queue is left as it is for a later call.
    if (!OnContextThread())
    {
        return;
    }
    for (const ReleasedName& released : state.released)
    {
        DeleteName(released.kind, released.name);
    }
    state.released.clear();
}

// Has to run on the context thread, since EGL unbinds only the calling thread's context. Queued
// names are just forgotten: they go with the context.
void StopContext()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.context == EGL_NO_CONTEXT)
    {
        return;
    }
    MakeCurrent(state.contextDisplay, EGL_NO_CONTEXT);
    eglDestroyContext(state.contextDisplay, state.context);
    state.context = EGL_NO_CONTEXT;
    state.contextDisplay = EGL_NO_DISPLAY;
    state.contextThread = std::thread::id();
    state.released.clear();
    state.generation.store(0);
    ForgetBindings();
}

// Takes effect the next time a display is opened; a running context keeps its own. 0 goes back to
// the surfaceless platform.
void SetDisplayPlatformForTest(uint32_t platform)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.platformForTest = platform;
}
}  // namespace pm::gl
