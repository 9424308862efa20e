// OpenGL and EGL as the display calls them: their functions found in the
// system's libraries when the program first draws, so that a job that draws
// nothing never loads them. Where a library cannot be loaded its functions
// do nothing (and return zeros); Loaded and Error say so.
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>

#include <string>

namespace vestan {

// The OpenGL 1.x functions the display calls.
#define VESTAN_GL_FUNCTIONS(X)                                                              \
  X(glBegin) X(glBlendFunc) X(glCallList) X(glClear) X(glClearColor) X(glColor3fv)        \
  X(glDeleteLists) X(glDisable) X(glDisableClientState) X(glDrawArrays) X(glEnable)       \
  X(glEnableClientState) X(glEnd) X(glEndList) X(glGenLists) X(glGetError)                \
  X(glGetIntegerv) X(glGetString) X(glIsList) X(glLightfv) X(glLineStipple)               \
  X(glLineWidth) X(glLoadMatrixd) X(glMaterialfv) X(glMatrixMode) X(glMultMatrixd)        \
  X(glNewList) X(glNormal3d) X(glNormalPointer) X(glPixelStorei) X(glPointSize)           \
  X(glReadPixels) X(glVertex3d) X(glVertexPointer) X(glViewport)

// The EGL functions of the offscreen context.
#define VESTAN_EGL_FUNCTIONS(X)                                                      \
  X(eglBindAPI) X(eglCreateContext) X(eglDestroyContext) X(eglGetError)             \
  X(eglGetProcAddress) X(eglInitialize) X(eglMakeCurrent)

struct GlLibrary {
#define VESTAN_GL_MEMBER(name) decltype(&::name) name = nullptr;
  VESTAN_GL_FUNCTIONS(VESTAN_GL_MEMBER)
  VESTAN_EGL_FUNCTIONS(VESTAN_GL_MEMBER)
#undef VESTAN_GL_MEMBER
  // Both libraries were found with every function.
  bool GlLoaded = false;
  bool EglLoaded = false;
  // Why a library is missing.
  std::string Error;
};

// The process's OpenGL and EGL, loaded at the first call (from any thread).
const GlLibrary& Gl();

}  // namespace vestan
