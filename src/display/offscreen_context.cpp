/*
 * Opens an OpenGL compatibility-profile context with no window surface on the process's one
 * surfaceless EGL display, and draws into a framebuffer object with colour and depth
 * renderbuffers. Open loads the framebuffer entry points once the context is current, then makes
 * the framebuffer; a failure at any step destroys the half-made context and leaves the object
 * closed. Resize builds the new framebuffer before deleting the old one, so a failed resize keeps
 * the old one. Current binds the context and its framebuffer together, so drawing always goes to
 * Frame.
 */
#include "display/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "display/gl_library.h"

namespace vestan {

namespace {

// The surfaceless display is one per process and, once initialised, stays
// so: terminating it would end every other context on it, and the driver
// leaves part of its state unfreed when it is terminated.
struct SharedDisplay {
  // Serialises AcquireDisplay, so contexts opened on several threads at once initialise the
  // display only once.
  std::mutex Lock;
  // Stays EGL_NO_DISPLAY until an eglInitialize succeeds; after a failed attempt the next Open
  // tries again.
  EGLDisplay Display = EGL_NO_DISPLAY;
};

// Reads eglGetError, which reports and resets this thread's last EGL error, so it must come
// straight after the failing call; the code is written as 0x plus at least four hex digits, which
// fits the 16-byte buffer.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(Gl().eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

// A null error means the caller wants no text.
void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// The function-local static is made on the first call, and C++ makes that initialisation
// thread-safe; the display is never terminated.
EGLDisplay AcquireDisplay(std::string* error) {
  static SharedDisplay shared;
  std::lock_guard<std::mutex> hold(shared.Lock);
  if (shared.Display != EGL_NO_DISPLAY) return shared.Display;
  // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time; null
  // means the EGL library offers no platform displays.
  const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      Gl().eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    SetError(error, "EGL has no platform displays (eglGetPlatformDisplayEXT)");
    return EGL_NO_DISPLAY;
  }
  // The surfaceless platform gives a display with no window system behind it.
  const EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    SetError(error, EglError("the surfaceless EGL display"));
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0, minor = 0;
  // The EGL version written to major and minor is not used.
  if (Gl().eglInitialize(display, &major, &minor) != EGL_TRUE) {
    SetError(error, EglError("eglInitialize of the surfaceless display"));
    return EGL_NO_DISPLAY;
  }
  // Stored only after a successful initialise, so failures are retried.
  shared.Display = display;
  return display;
}

// The framebuffer object calls, which OpenGL 1.x headers do not declare.
struct FramebufferCalls {
  // Filled by LoadAll; all nine must load for Open to succeed, so none is called while null.
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;

  template <typename T>
  static bool Load(T& call, const char* name) {
    // Looks the GL entry point up by name and casts the generic pointer to its typed signature.
    call = reinterpret_cast<T>(Gl().eglGetProcAddress(name));
    return call != nullptr;
  }
  bool LoadAll() {
    // The && chain stops at the first missing entry and leaves the later pointers null.
    return Load(GenFramebuffers, "glGenFramebuffers") &&
           Load(DeleteFramebuffers, "glDeleteFramebuffers") &&
           Load(BindFramebuffer, "glBindFramebuffer") &&
           Load(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           Load(GenRenderbuffers, "glGenRenderbuffers") &&
           Load(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
           Load(BindRenderbuffer, "glBindRenderbuffer") &&
           Load(RenderbufferStorage, "glRenderbufferStorage") &&
           Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
  }
};

// One framebuffer: its object and its colour and depth storage.
struct Framebuffer {
  // Zero means not generated; DeleteFramebuffer skips zeros and resets every field to zero.
  GLuint Object = 0;
  GLuint Colour = 0;
  GLuint Depth = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

}  // namespace

struct OffscreenContext::Impl {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLContext Context = EGL_NO_CONTEXT;
  FramebufferCalls Calls;
  Framebuffer Frame;

  // Deletes only the names that were generated, so it also cleans up a framebuffer that was only
  // partly made; the context must be current.
  void DeleteFramebuffer(Framebuffer& frame) {
    if (frame.Object != 0) Calls.DeleteFramebuffers(1, &frame.Object);
    if (frame.Colour != 0) Calls.DeleteRenderbuffers(1, &frame.Colour);
    if (frame.Depth != 0) Calls.DeleteRenderbuffers(1, &frame.Depth);
    frame = Framebuffer{};
  }

  // Makes a framebuffer of the size and binds it; the context is current.
  bool MakeFramebuffer(int32_t width, int32_t height, Framebuffer& frame, std::string* error) {
    // GL_MAX_RENDERBUFFER_SIZE caps each side: with a limit of 16384, a 20000 x 100 view is
    // refused before any storage is requested, and so is any zero or negative side.
    GLint largest = 0;
    Gl().glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width <= 0 || height <= 0 || width > largest || height > largest) {
      SetError(error, "a view of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels cannot be drawn offscreen (at most " +
                          std::to_string(largest) + " a side)");
      return false;
    }
    // An error left by earlier drawing must not fail this framebuffer.
    for (int n = 0; n < 16 && Gl().glGetError() != GL_NO_ERROR; ++n) {
    }
    frame.Width = width;
    frame.Height = height;
    // Each renderbuffer is bound before its storage call, because RenderbufferStorage acts on the
    // bound renderbuffer; colour is 8-bit RGBA and depth is 24-bit.
    Calls.GenRenderbuffers(1, &frame.Colour);
    Calls.BindRenderbuffer(GL_RENDERBUFFER, frame.Colour);
    Calls.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    Calls.GenRenderbuffers(1, &frame.Depth);
    Calls.BindRenderbuffer(GL_RENDERBUFFER, frame.Depth);
    Calls.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    // The framebuffer stays bound after a successful return, and Open and Resize rely on that.
    Calls.GenFramebuffers(1, &frame.Object);
    Calls.BindFramebuffer(GL_FRAMEBUFFER, frame.Object);
    Calls.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  frame.Colour);
    Calls.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  frame.Depth);
    // Fails on an incomplete framebuffer or on any GL error raised by the calls above, such as a
    // storage request that could not be met; either way the partial framebuffer is deleted.
    const GLenum status = Calls.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE || Gl().glGetError() != GL_NO_ERROR) {
      SetError(error, "the offscreen framebuffer of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels is not complete");
      DeleteFramebuffer(frame);
      return false;
    }
    // The viewport covers the whole new framebuffer.
    Gl().glViewport(0, 0, width, height);
    return true;
  }

  // Binds the context without a surface, then binds Frame, so that drawing goes into Frame.
  bool Current() {
    if (Gl().eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context) != EGL_TRUE)
      return false;
    Calls.BindFramebuffer(GL_FRAMEBUFFER, Frame.Object);
    return true;
  }
};

OffscreenContext::OffscreenContext() = default;
OffscreenContext::~OffscreenContext() { Close(); }

bool OffscreenContext::Open(int32_t width, int32_t height, std::string* error) {
  // Closes any earlier context first, so one object holds at most one context.
  Close();
  // The libraries are loaded here, when the program first draws.
  if (!Gl().GlLoaded || !Gl().EglLoaded) {
    // Gl().Error holds the loader's reason.
    SetError(error, Gl().Error);
    return false;
  }
  // Built in a local and moved into impl_ only when every step has succeeded, so a failed Open
  // leaves IsOpen false.
  auto impl = std::make_unique<Impl>();
  impl->Display = AcquireDisplay(error);
  if (impl->Display == EGL_NO_DISPLAY) return false;
  // Releases and destroys a context that was already created; the framebuffer needs nothing here,
  // because MakeFramebuffer deletes its own on failure, and the shared display stays as it is.
  const auto fail = [&](const std::string& text) {
    SetError(error, text);
    if (impl->Context != EGL_NO_CONTEXT) {
      Gl().eglMakeCurrent(impl->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      Gl().eglDestroyContext(impl->Display, impl->Context);
    }
    return false;
  };
  // Selects desktop OpenGL instead of OpenGL ES for this thread's next eglCreateContext.
  if (Gl().eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return fail(EglError("eglBindAPI(OpenGL)"));
  // Display lists, lighting and immediate mode need the compatibility
  // profile; no config is needed since nothing is drawn to a surface.
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // EGL_NO_CONFIG_KHR creates the context without a config, and EGL_NO_CONTEXT means no lists or
  // objects are shared with another context.
  impl->Context =
      Gl().eglCreateContext(impl->Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (impl->Context == EGL_NO_CONTEXT)
    return fail(EglError("eglCreateContext (OpenGL compatibility profile)"));
  if (Gl().eglMakeCurrent(impl->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->Context) != EGL_TRUE)
    return fail(EglError("eglMakeCurrent without a surface"));
  if (!impl->Calls.LoadAll()) return fail("OpenGL has no framebuffer objects");
  std::string reason;
  // The reason is gathered locally and passed to fail, which writes it into error.
  if (!impl->MakeFramebuffer(width, height, impl->Frame, &reason)) return fail(reason);
  impl_ = std::move(impl);
  return true;
}

bool OffscreenContext::Resize(int32_t width, int32_t height, std::string* error) {
  if (!impl_) {
    SetError(error, "no offscreen context is open");
    return false;
  }
  // At the same size, the existing framebuffer and what it holds are kept, and the context is only
  // made current.
  if (width == impl_->Frame.Width && height == impl_->Frame.Height) return MakeCurrent();
  // The context must be current so that the new renderbuffers are made in it.
  if (!MakeCurrent()) {
    SetError(error, EglError("eglMakeCurrent"));
    return false;
  }
  // The new framebuffer is made beside the old one; on failure the old one is bound again, since
  // MakeFramebuffer may have bound and then deleted the new one, and the old one is kept.
  Framebuffer frame;
  if (!impl_->MakeFramebuffer(width, height, frame, error)) {
    impl_->Calls.BindFramebuffer(GL_FRAMEBUFFER, impl_->Frame.Object);
    return false;
  }
  // The old framebuffer is deleted only once the new one is complete; the new one is already
  // bound.
  impl_->DeleteFramebuffer(impl_->Frame);
  impl_->Frame = frame;
  return true;
}

bool OffscreenContext::MakeCurrent() { return impl_ && impl_->Current(); }

void OffscreenContext::Release() {
  // Detaches the context from this thread, after which another thread can make it current.
  if (impl_) Gl().eglMakeCurrent(impl_->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void OffscreenContext::Close() {
  if (!impl_) return;
  // The framebuffer is deleted only if the context can be made current; otherwise it is left to
  // eglDestroyContext.
  if (impl_->Current()) impl_->DeleteFramebuffer(impl_->Frame);
  // Releases the context from this thread before it is destroyed.
  Gl().eglMakeCurrent(impl_->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  Gl().eglDestroyContext(impl_->Display, impl_->Context);
  impl_.reset();
}

bool OffscreenContext::IsOpen() const { return impl_ != nullptr; }
int32_t OffscreenContext::Width() const { return impl_ ? impl_->Frame.Width : 0; }
int32_t OffscreenContext::Height() const { return impl_ ? impl_->Frame.Height : 0; }

std::string OffscreenContext::Description() const {
  // Makes the context current as a side effect; returns empty text when the context is closed or
  // cannot be made current, and "?" for a null string.
  if (!impl_ || !impl_->Current()) return {};
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(Gl().glGetString(name));
    return std::string(s != nullptr ? s : "?");
  };
  return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

}  // namespace vestan
