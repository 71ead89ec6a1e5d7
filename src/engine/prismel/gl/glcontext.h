#pragma once

// The GL context of the render device's GL back end: a 4.5 core context through EGL on a
// surfaceless display, current on the thread that started the device (the context thread).
// Device objects make their GL names there at first use; names released on another thread,
// or after the context changed, are handled here.

#include <cstdint>
#include <string>

namespace pm::gl
{
enum class NameKind
{
    Texture,
    Buffer,
    VertexArray,
    Program,
    Framebuffer,
    Renderbuffer,
};

// True on the context thread while a GL device runs.
bool IsContextThread();
// The EGL context current on the calling thread (EGL_NO_CONTEXT when none), as EGL would answer
// it: contexts are made current only here, so it is known without EGL's query, which costs a
// system call.
void* GetCurrentContext();
// A number for the running context (changes with every start, 0 while none runs). A name made
// under another generation belongs to a context that is gone: make it afresh.
uint32_t GetContextGeneration();
// A number that changes whenever GL state the device keeps track of (the program, draw state,
// block and texture bindings, the viewport) may have changed behind its back: at a frame's
// start, a clear, a deleted name, a context started or stopped. What was bound is known while
// it stays the same. GL code outside the device that binds in the middle of a frame calls
// ForgetBindings before the device draws again.
uint32_t GetBindingEpoch();
void ForgetBindings();
// Releases a GL name made under the generation: deleted at once on the context thread, else
// at the context thread's next frame or draw; forgotten when its context is gone. 0 is ignored.
void ReleaseName(NameKind kind, uint32_t name, uint32_t generation);
// Debug builds: traces and clears every pending GL error, naming the operation; true when there
// was none. Release builds: true.
bool CheckErrors(const char* operation);

// The device's side (context thread)
// Starts EGL (the display is made once and kept) and makes a 4.5 core context for a moment:
// the GL renderer's name, or false with EGL's error ("EGL_NOT_INITIALIZED ..."). While a
// context runs it answers its renderer without a new context.
bool ProbeRenderer(std::string& renderer, std::string& error);
// Makes the context and makes it current on the calling thread, the context thread from now.
bool StartContext(std::string& renderer, std::string& error);
// Deletes the names released elsewhere (context thread).
void DeleteReleasedNames();
// Drops the context; names made under it are forgotten. The EGL display stays.
void StopContext();
// Tests: the EGL platform asked for the display (0: the surfaceless platform). Another
// platform's failure shows how the device behaves without EGL.
void SetDisplayPlatformForTest(uint32_t platform);
}  // namespace pm::gl
