#include "shell/qt/view_widget.h"

#include <QSurfaceFormat>
#include <QWindow>

#include "shell/core/shell_platform.h"

namespace vestan {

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
  return true;
}

void ViewWidget::End() { doneCurrent(); }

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
  if (services_ != nullptr) services_->PaintView(*this);
}

void SetWindowOpenGlFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setAlphaBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);
}

}  // namespace vestan
