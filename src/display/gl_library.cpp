#include "display/gl_library.h"

#include <type_traits>

#include "platform/system_library.h"

namespace vestan {

namespace {

// Stands in for a function the library does not have: does nothing and
// returns zero.
template <typename R, typename... A>
R Missing(A...) {
  if constexpr (!std::is_void_v<R>) return R{};
}
template <typename R, typename... A>
void SetMissing(R (*&function)(A...)) {
  function = &Missing<R, A...>;
}

template <typename F>
bool FindOrMissing(const SystemLibrary& library, F*& function, const char* name) {
  if (library.Find(function, name)) return true;
  SetMissing(function);
  return false;
}

GlLibrary Load() {
  GlLibrary gl;
  // GLVND's dispatch library serves whichever context is current, a
  // window's or the offscreen one; libGL where it is missing.
  SystemLibrary opengl, egl;
  std::string error;
  const bool glOpen = opengl.Open({"libOpenGL.so.0", "libGL.so.1"}, &error);
  if (!glOpen) gl.Error = "OpenGL could not be loaded: " + error;
  const bool eglOpen = egl.Open({"libEGL.so.1"}, &error);
  if (!eglOpen) gl.Error += (gl.Error.empty() ? "" : "; ") + ("EGL could not be loaded: " + error);
  gl.GlLoaded = glOpen;
  gl.EglLoaded = eglOpen;
#define VESTAN_GL_FIND(name) gl.GlLoaded = FindOrMissing(opengl, gl.name, #name) && gl.GlLoaded;
  VESTAN_GL_FUNCTIONS(VESTAN_GL_FIND)
#undef VESTAN_GL_FIND
#define VESTAN_EGL_FIND(name) gl.EglLoaded = FindOrMissing(egl, gl.name, #name) && gl.EglLoaded;
  VESTAN_EGL_FUNCTIONS(VESTAN_EGL_FIND)
#undef VESTAN_EGL_FIND
  if (glOpen && !gl.GlLoaded) gl.Error = "the OpenGL library lacks functions the view draws with";
  if (eglOpen && !gl.EglLoaded) gl.Error = "the EGL library lacks functions the view needs";
  return gl;
}

}  // namespace

const GlLibrary& Gl() {
  // Loaded once for the process, at the first drawing; the libraries stay.
  static const GlLibrary library = Load();
  return library;
}

}  // namespace vestan
