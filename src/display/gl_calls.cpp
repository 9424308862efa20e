/*
 * Implements GlCalls by forwarding each call to the OpenGL entry points from Gl(), translating the
 * program's enums into GL constants. Most methods map one to one. Triangles draws vertex and
 * normal arrays in a single call, LoadMatrix leaves the modelview mode current afterwards, and
 * ReadPixels checks the buffer against the frame geometry before it reads anything.
 */
#include "display/gl_calls.h"

#include <algorithm>

#include "display/frame_readback.h"
#include "display/gl_library.h"

namespace vestan {

namespace {

GLenum Primitive(GlPrimitive primitive) {
  switch (primitive) {
    case GlPrimitive::kLineLoop:
      return GL_LINE_LOOP;
    case GlPrimitive::kPoints:
      return GL_POINTS;
    case GlPrimitive::kLines:
      return GL_LINES;
    case GlPrimitive::kLineStrip:
      return GL_LINE_STRIP;
    case GlPrimitive::kQuads:
      return GL_QUADS;
    case GlPrimitive::kPolygon:
      return GL_POLYGON;
  }
  // A value outside the listed enumerators draws points.
  return GL_POINTS;
}

GLenum Capability(GlCapability capability) {
  switch (capability) {
    case GlCapability::kCullFace:
      return GL_CULL_FACE;
    case GlCapability::kNormalize:
      return GL_NORMALIZE;
    case GlCapability::kLighting:
      return GL_LIGHTING;
    case GlCapability::kLight0:
      return GL_LIGHT0;
    case GlCapability::kBlend:
      return GL_BLEND;
    case GlCapability::kDepthTest:
      return GL_DEPTH_TEST;
    case GlCapability::kLineStipple:
      return GL_LINE_STIPPLE;
  }
  // A value outside the listed enumerators maps to GL_DEPTH_TEST.
  return GL_DEPTH_TEST;
}

}  // namespace

// glGenLists returns the first of count consecutive new list names, or 0 when it cannot make them.
uint32_t OpenGlCalls::GenLists(int32_t count) { return Gl().glGenLists(count); }
// GL_COMPILE only records the commands; they run later, when the list is called.
void OpenGlCalls::NewList(uint32_t id) { Gl().glNewList(id, GL_COMPILE); }
void OpenGlCalls::EndList() { Gl().glEndList(); }
bool OpenGlCalls::IsList(uint32_t id) { return Gl().glIsList(id) == GL_TRUE; }
void OpenGlCalls::DeleteList(uint32_t id) { Gl().glDeleteLists(id, 1); }
void OpenGlCalls::CallList(uint32_t id) { Gl().glCallList(id); }

void OpenGlCalls::Begin(GlPrimitive primitive) { Gl().glBegin(Primitive(primitive)); }
void OpenGlCalls::End() { Gl().glEnd(); }
void OpenGlCalls::Vertex(const Vec3& p) { Gl().glVertex3d(p[0], p[1], p[2]); }
void OpenGlCalls::Normal(const Vec3& n) { Gl().glNormal3d(n[0], n[1], n[2]); }
void OpenGlCalls::Triangles(std::span<const float> normals, std::span<const float> vertices) {
  // Each point takes three floats, and the shorter span sets the count: 30 normal floats and 27
  // vertex floats give 9 points, and fewer than 3 points draw nothing.
  const size_t points = std::min(normals.size(), vertices.size()) / 3;
  if (points < 3) return;
  // Arrays are read when the call is made, so a list being compiled keeps
  // its own copy of the points.
  Gl().glEnableClientState(GL_VERTEX_ARRAY);
  Gl().glEnableClientState(GL_NORMAL_ARRAY);
  Gl().glVertexPointer(3, GL_FLOAT, 0, vertices.data());
  Gl().glNormalPointer(GL_FLOAT, 0, normals.data());
  // Subtracting points % 3 drops a trailing partial triangle, so 8 points draw 6.
  Gl().glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(points - points % 3));
  // Both client arrays are switched off again, so each call leaves them off.
  Gl().glDisableClientState(GL_NORMAL_ARRAY);
  Gl().glDisableClientState(GL_VERTEX_ARRAY);
}
void OpenGlCalls::Material(const GlColour& colour) {
  // Only the front faces take the colour, for ambient and diffuse alike.
  Gl().glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour.data());
}
// glColor3fv reads only the first three components, so the colour's alpha is not used here.
void OpenGlCalls::Colour(const GlColour& colour) { Gl().glColor3fv(colour.data()); }
void OpenGlCalls::PointSize(float size) { Gl().glPointSize(size); }
void OpenGlCalls::LineWidth(float width) { Gl().glLineWidth(width); }
void OpenGlCalls::LineStipple(int32_t factor, uint16_t pattern) { Gl().glLineStipple(factor, pattern); }

void OpenGlCalls::Enable(GlCapability capability) { Gl().glEnable(Capability(capability)); }
void OpenGlCalls::Disable(GlCapability capability) { Gl().glDisable(Capability(capability)); }
void OpenGlCalls::UseAlphaBlending() { Gl().glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void OpenGlCalls::SetLight0(const GlLight& light) {
  Gl().glLightfv(GL_LIGHT0, GL_AMBIENT, light.Ambient.data());
  Gl().glLightfv(GL_LIGHT0, GL_DIFFUSE, light.Diffuse.data());
  Gl().glLightfv(GL_LIGHT0, GL_SPECULAR, light.Specular.data());
  // GL transforms the light position by the modelview matrix current at this call.
  Gl().glLightfv(GL_LIGHT0, GL_POSITION, light.Position.data());
}

void OpenGlCalls::ClearColour(const GlColour& colour) {
  Gl().glClearColor(colour[0], colour[1], colour[2], colour[3]);
}
// The viewport always starts at the lower-left corner of the drawable.
void OpenGlCalls::Viewport(int32_t width, int32_t height) { Gl().glViewport(0, 0, width, height); }
void OpenGlCalls::Clear() { Gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void OpenGlCalls::LoadMatrix(GlMatrixMode mode, const Matrix4& m) {
  Gl().glMatrixMode(mode == GlMatrixMode::kProjection ? GL_PROJECTION : GL_MODELVIEW);
  Gl().glLoadMatrixd(m.data());
  // The mode is set back to modelview, so MultMatrix and later matrix calls always act on the
  // modelview matrix.
  Gl().glMatrixMode(GL_MODELVIEW);
}
void OpenGlCalls::MultMatrix(const Matrix4& m) { Gl().glMultMatrixd(m.data()); }

void OpenGlCalls::ReadPixels(int32_t width, int32_t height, GlPixelFormat format,
                             std::span<uint8_t> pixels) {
  const FrameGeometry frame = MakeFrameGeometry(width, height);
  // Nothing is read for an empty frame, or when the buffer holds fewer bytes than the frame's
  // ImageBytes.
  if (frame.ImageBytes == 0 || pixels.size() < frame.ImageBytes) return;
  // With pack alignment 4, GL pads each row to a multiple of 4 bytes: a 3-pixel row of 9 bytes
  // takes 12.
  Gl().glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // kBgr reads blue first, as the movie frames are read; any other format reads RGB.
  Gl().glReadPixels(0, 0, width, height, format == GlPixelFormat::kBgr ? GL_BGR : GL_RGB,
               GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace vestan
