#include "shell/qt/view_widget.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

#include "shell/core/shell_platform.h"

namespace vestan {

// The scene draws with the fixed pipeline; the window draws its own parts
// with shaders and buffers in the same context. Around the scene, what the
// window left bound is put aside and given back.
class FixedPipelineScope {
 public:
  FixedPipelineScope() : f_(QOpenGLContext::currentContext()->extraFunctions()) {
    f_->glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    f_->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
    f_->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    f_->glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
    f_->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    f_->glUseProgram(0);
    f_->glBindVertexArray(0);
    f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f_->glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
  }
  ~FixedPipelineScope() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    f_->glActiveTexture(static_cast<GLenum>(activeTexture_));
    f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
    f_->glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    f_->glBindVertexArray(static_cast<GLuint>(vertexArray_));
    f_->glUseProgram(static_cast<GLuint>(program_));
  }
  FixedPipelineScope(const FixedPipelineScope&) = delete;
  FixedPipelineScope& operator=(const FixedPipelineScope&) = delete;

 private:
  QOpenGLExtraFunctions* f_;
  GLint program_ = 0, vertexArray_ = 0, arrayBuffer_ = 0, elementBuffer_ = 0;
  GLint activeTexture_ = GL_TEXTURE0;
};

ViewWidget::ViewWidget(const DisplayListTable& table, QWidget* parent)
    : QOpenGLWidget(parent), view_(table) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(64, 48);
}

ViewWidget::~ViewWidget() {
  // The lists go with the context.
  makeCurrent();
  doneCurrent();
}

bool ViewWidget::Begin(std::string* error) {
  if (!isValid()) {
    if (error != nullptr) *error = "the window's view has no OpenGL context yet";
    return false;
  }
  makeCurrent();
  scope_ = std::make_unique<FixedPipelineScope>();
  ++drawing_;
  return true;
}

void ViewWidget::End() {
  --drawing_;
  scope_.reset();
  doneCurrent();
}

bool ViewWidget::Showing() const {
  const QWidget* top = window();
  return isVisible() && top != nullptr && !top->isMinimized();
}

void ViewWidget::initializeGL() {
  // A new context holds no lists: its names are reserved, every list is
  // built again.
  view_.Work = WorkpieceDisplayLists{};
  view_.Work.ListBase = gl_.GenLists(kReservedListNames);
  view_.Fixed.RequestAll();
  view_.ToolInSpindleBuilt = -1;
  view_.PathProgramTime.reset();
  view_.Path2ProgramTime.reset();
}

void ViewWidget::resizeGL(int width, int height) {
  const double ratio = devicePixelRatioF();
  SetViewSize(view_.Camera, static_cast<int32_t>(width * ratio),
              static_cast<int32_t>(height * ratio));
  // The overlay's triad sits at pixel distances from the corner.
  view_.Fixed.RequestRebuild(kListOverlay);
}

void ViewWidget::paintGL() {
  ++paints_;
  if (services_ == nullptr) return;
  const FixedPipelineScope scope;
  ++drawing_;
  services_->PaintView(*this);
  --drawing_;
}

void SetWindowOpenGlFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

}  // namespace vestan
