#include "shell/qt/view_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

#include "display/view_interaction.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/shell_platform.h"
#include "shell/core/view_mouse.h"
#include "shell/qt/view_cursors.h"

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

namespace {

// Long work that lets events through is asked again after this.
constexpr int kListSliceRetryMs = 50;

}  // namespace

ViewWidget::ViewWidget(const DisplayListTable& table, QWidget* parent)
    : QOpenGLWidget(parent), view_(table) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button take the keyboard for the view.
  setMouseTracking(true);
  setMinimumSize(64, 48);
  listSlices_.setSingleShot(true);
  listSlices_.setInterval(0);
  connect(&listSlices_, &QTimer::timeout, this, [this] { BuildListSlice(); });
}

ViewWidget::~ViewWidget() {
  EndFlick();
  EndRotaryAnimation();
  // The lists go with the context.
  makeCurrent();
  doneCurrent();
}

void ViewWidget::SetContext(ShellContext* context) {
  if (context == nullptr) {
    EndFlick();
    EndRotaryAnimation();
    listSlices_.stop();
  }
  context_ = context;
  dragging_ = false;
  pressState_ = 0;
  runBusy_ = false;
  RestoreCursor();
}

uint32_t ViewWidget::Tick() const {
  return static_cast<uint32_t>(context_->Queue.Timers().TimeSource().NowMs());
}

int32_t ViewWidget::MouseMode() const {
  // Until a mode is chosen a drag turns the view.
  const int32_t mode = context_->Dispatcher.Toggles.MouseMode;
  return mode == 0 ? kDragRotate : mode;
}

namespace {

ClientPoint PixelOf(const QWidget& widget, const QPointF& at) {
  const double ratio = widget.devicePixelRatioF();
  return {static_cast<int32_t>(at.x() * ratio), static_cast<int32_t>(at.y() * ratio)};
}

}  // namespace

ViewKeyFlags* ViewWidget::Flags() const {
  return context_ != nullptr ? context_->Services.ViewFlags() : nullptr;
}

void ViewWidget::StartZoomBox() {
  ViewKeyFlags* flags = Flags();
  if (flags == nullptr) return;
  EndFlick();
  flags->ZoomBox = 1;
  view_.Zoom = ZoomRectangle{};
  ShowCursor(kCursorZoomBox);
}

void ViewWidget::ShowCursor(int32_t id) {
  if (id == cursorId_) return;
  cursorId_ = id;
  setCursor(ViewCursor(id));
}

void ViewWidget::RestoreCursor() {
  if (context_ == nullptr) return ShowCursor(kCursorArrow);
  const ViewKeyFlags* flags = Flags();
  if (dragging_ || (flags != nullptr && flags->ZoomBox != 0)) return;
  if (context_->Queue.Timers().IsSet(kFlickTimer)) return ShowCursor(kCursorTurnIdle);
  if (runBusy_) return ShowCursor(kCursorWait);
  ShowCursor(RestoreViewCursor(context_->Dispatcher.Toggles.MouseMode));
}

void ViewWidget::CtrlDown() {
  if (!dragging_ || dragMode_ != kDragRotate) return;
  dragMode_ = kDragZoom;
  ShowCursor(kCursorZoom);
}

void ViewWidget::SetRunBusy(bool busy) {
  runBusy_ = busy;
  RestoreCursor();
}

bool ViewWidget::ZoomBoxPress(ClientPoint at) {
  ViewKeyFlags* flags = Flags();
  if (flags == nullptr || flags->ZoomBox == 0) return false;
  if (view_.Zoom.Active == 0) view_.Zoom = ZoomRectangle{1, at, at};
  return true;
}

bool ViewWidget::ZoomBoxMove(ClientPoint at) {
  ViewKeyFlags* flags = Flags();
  if (flags == nullptr || flags->ZoomBox == 0 || view_.Zoom.Active == 0) return false;
  view_.Zoom.To = at;
  ShowCursor(ZoomBoxCursor(view_.Zoom.From, at));
  update();
  return true;
}

bool ViewWidget::ZoomBoxRelease(ClientPoint at) {
  ViewKeyFlags* flags = Flags();
  if (flags == nullptr || flags->ZoomBox == 0 || view_.Zoom.Active == 0) return false;
  view_.Zoom.To = at;
  ViewCamera& camera = view_.Camera;
  const int32_t factor = ZoomBoxFactor(camera.Width, camera.Height, view_.Zoom.From, at);
  // A box of 4 pixels or less either way zooms nothing; the mode stays on.
  if (factor == 0) return true;
  context_->Services.CentreViewAt(
      {(view_.Zoom.From.X + at.X) / 2, (view_.Zoom.From.Y + at.Y) / 2});
  camera.Zoom *= factor;
  camera.RedrawRequested = 1;
  view_.Zoom = ZoomRectangle{};
  flags->ZoomBox = 0;
  RestoreCursor();
  update();
  return true;
}

void ViewWidget::AnglesMoved() {
  // Every view's triad follows the angles (an image's too).
  context_->S.Display.RequestRebuild(kListOverlay);
  update();
}

void ViewWidget::DragTo(ClientPoint at, bool ctrl, bool rightDown) {
  const Settings& settings = context_->S.Defs.Settings;
  dragMode_ = ChooseDragMode(dragMode_, {ctrl, rightDown, settings.MoveSwitch != 0});
  const double azimuth = context_->S.View.Azimuth, elevation = context_->S.View.Elevation;
  DragRotateView(context_->S.View, view_.Camera, drag_, dragMode_,
                 context_->S.Defs.Machine.MachineOrientation, at, Tick(), view_.Fixed);
  if (azimuth != context_->S.View.Azimuth || elevation != context_->S.View.Elevation)
    AnglesMoved();
  else if (view_.Camera.RedrawRequested != 0)
    update();
}

void ViewWidget::StartFlick() {
  context_->Queue.Timers().Set(kFlickTimer, kFlickTickMs, [this] {
    if (context_ == nullptr) return;
    FlickStep(context_->S.View, drag_);
    AnglesMoved();
  });
  ShowCursor(kCursorTurnIdle);
}

void ViewWidget::EndFlick() {
  if (context_ == nullptr || !context_->Queue.Timers().IsSet(kFlickTimer)) return;
  context_->Queue.Timers().Kill(kFlickTimer);
  RestoreCursor();
}

void ViewWidget::UpdateRotaryAnimation() {
  if (context_ == nullptr || services_ == nullptr) return;
  const int32_t cutting = context_->S.Control.CuttingMode.load();
  const MachineKinematics& k = context_->S.Defs.Kinematics;
  // The frame (for the lathe codes in force) only while a real run could
  // turn a table: an idle paint makes none for it.
  bool runs = RotaryAnimationRuns(cutting, k, {1, 0});
  if (runs && !RotaryAnimationRuns(cutting, k, {})) {
    const std::shared_ptr<const ViewFrame> frame = services_->ShownFrame();
    runs = frame && RotaryAnimationRuns(cutting, k, frame->Modal.LatheModes);
  }
  TimerTable& timers = context_->Queue.Timers();
  if (!runs) return EndRotaryAnimation();
  if (timers.IsSet(kAnimationTimer)) return;
  // The phase only moves; the run's own frames show it.
  timers.Set(kAnimationTimer, kAnimationTickMs,
             [this] { view_.AnimationPhase = NextAnimationPhase(view_.AnimationPhase); });
}

void ViewWidget::EndRotaryAnimation() {
  view_.AnimationPhase = 0;
  if (context_ == nullptr || !context_->Queue.Timers().IsSet(kAnimationTimer)) return;
  context_->Queue.Timers().Kill(kAnimationTimer);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  if (context_ == nullptr) return QOpenGLWidget::mousePressEvent(event);
  const ClientPoint at = PixelOf(*this, event->position());
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  if (event->button() == Qt::RightButton) {
    // A held mode 8 or 9 swaps its press state and does nothing else.
    if (pressState_ != 0) {
      pressState_ = pressState_ == 1 ? 2 : 1;
      ShowCursor(PressStateCursor(pressState_));
      return event->accept();
    }
    // During a drag the right button pans (or, with "RBUTTONCLICK", swaps
    // turning and panning); else the popup follows.
    if (dragging_) {
      dragMode_ = context_->S.Defs.Settings.MoveSwitch != 0 ? kDragPan
                                                           : RightClickDragMode(dragMode_);
      ShowCursor(CursorOfMouseMode(dragMode_));
      event->accept();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  if (ZoomBoxPress(at)) return event->accept();
  EndFlick();
  const int32_t mode = MouseMode();
  if (mode >= kDragRotate && mode != MouseModeOfCommand(CommandId::kMouseMode14)) {
    dragging_ = true;
    dragMode_ = ChooseDragMode(mode, {ctrl, (event->buttons() & Qt::RightButton) != 0,
                                      context_->S.Defs.Settings.MoveSwitch != 0});
    drag_.OriginX = at.X;
    drag_.OriginY = at.Y;
    drag_.LastStep = 0;
    drag_.LastTime = 0;
    if (ViewKeyFlags* flags = context_->Services.ViewFlags()) flags->DragActive = 1;
  } else if (mode == kMouseModeMeasure || mode == MouseModeOfCommand(CommandId::kMouseFindBlock) ||
             mode == MouseModeOfCommand(CommandId::kMouseSideCleared)) {
    context_->Services.PickOnView(at, (event->modifiers() & Qt::ShiftModifier) != 0);
  } else if (mode == MouseModeOfCommand(CommandId::kMouseReleaseSound)) {
    releaseSound_ = true;
  }
  if (mode == MouseModeOfCommand(CommandId::kMouseSideSet)) pressState_ = 1;
  if (mode == MouseModeOfCommand(CommandId::kMouseSideCleared)) pressState_ = 2;
  const int32_t pressed = PressCursor(dragging_ ? dragMode_ : mode);
  if (pressed != 0) ShowCursor(pressed);
  event->accept();
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (context_ != nullptr && ZoomBoxMove(PixelOf(*this, event->position())))
    return event->accept();
  if (context_ != nullptr && !dragging_) {
    TakeKeyboard(event->globalPosition().toPoint());
    return QOpenGLWidget::mouseMoveEvent(event);
  }
  if (context_ == nullptr) return QOpenGLWidget::mouseMoveEvent(event);
  if ((event->buttons() & Qt::LeftButton) == 0) {
    dragging_ = false;
    if (ViewKeyFlags* flags = context_->Services.ViewFlags()) flags->DragActive = 0;
    return RestoreCursor();
  }
  DragTo(PixelOf(*this, event->position()), (event->modifiers() & Qt::ControlModifier) != 0,
         (event->buttons() & Qt::RightButton) != 0);
  ShowCursor(CursorOfMouseMode(dragMode_));
  event->accept();
}

void ViewWidget::TakeKeyboard(const QPoint& global) {
  // A wheel burst keeps the keyboard where it is.
  if (context_->Queue.Timers().IsSet(kWheelTimer)) return;
  QWidget* over = KeyboardWindowAt ? KeyboardWindowAt(global) : nullptr;
  if (over != nullptr) {
    if (!over->isActiveWindow()) over->activateWindow();
    over->setFocus(Qt::MouseFocusReason);
    return;
  }
  // Away from another of the program's windows (the tool list) and from
  // the menu bar: after a menu closed with Escape its letters would
  // otherwise take the view's keys. Another program's window keeps the
  // keyboard, and so does a box or dialog of ours (a message the user is
  // to answer).
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active != window()) {
    if (qobject_cast<QDialog*>(active) != nullptr) return;
    window()->activateWindow();
  }
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (context_ != nullptr && event->button() == Qt::LeftButton &&
      ZoomBoxRelease(PixelOf(*this, event->position())))
    return event->accept();
  if (context_ != nullptr && event->button() == Qt::LeftButton && !dragging_) {
    // A tool's release: its press state ends, its sound plays.
    pressState_ = 0;
    RestoreCursor();
    if (!releaseSound_) return QOpenGLWidget::mouseReleaseEvent(event);
    releaseSound_ = false;
    if (context_->S.Defs.Settings.SoundOn != 0) {
      context_->S.Shell.StopSound();
      context_->S.Shell.PlaySound("paperoku.wav");
    }
    return event->accept();
  }
  if (context_ == nullptr || event->button() != Qt::LeftButton || !dragging_)
    return QOpenGLWidget::mouseReleaseEvent(event);
  dragging_ = false;
  if (ViewKeyFlags* flags = context_->Services.ViewFlags()) flags->DragActive = 0;
  RestoreCursor();
  if (dragMode_ == kDragRotate && StartsFlick(drag_, Tick())) StartFlick();
  dragMode_ = kDragRotate;
  event->accept();
}

bool ViewWidget::event(QEvent* event) {
  // The right button during a drag pans, and a held mode 8 or 9 swaps its
  // press state: neither opens the popup.
  if (event->type() == QEvent::ContextMenu && (dragging_ || pressState_ != 0)) {
    event->accept();
    return true;
  }
  return QOpenGLWidget::event(event);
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

int64_t ViewWidget::ListSliceCells() const { return kWindowListSliceCells; }

bool ViewWidget::Showing() const {
  const QWidget* top = window();
  return isVisible() && top != nullptr && !top->isMinimized();
}

void ViewWidget::initializeGL() {
  // A new context holds no lists: its names are reserved, every list is
  // built again.
  view_.Work = WorkpieceDisplayLists{};
  view_.Work.ListBase = gl_.GenLists(kReservedFixedListNames);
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
  // A minimised window shows nothing: its lists are built when it is
  // restored (the window asks for that paint), not for a picture no one
  // sees. A batch job's window is minimised for its whole run.
  if (!Showing()) return;
  ++paints_;
  if (services_ == nullptr) return;
  const FixedPipelineScope scope;
  // A run that has ended draws its table at rest again.
  UpdateRotaryAnimation();
  ++drawing_;
  view_.Work.SliceCells = ListSliceCells();
  services_->PaintView(*this);
  view_.Work.SliceCells = 0;
  --drawing_;
  MoreListsLater();
}

void ViewWidget::MoreListsLater() {
  if (view_.Work.Left == 0) return;
  if (!listSlices_.isActive()) listSlices_.start(0);
  // The busy cursor stays up while slices are left.
  if (context_ != nullptr && context_->S.Progress.Pump.SetBusyCursor)
    context_->S.Progress.Pump.SetBusyCursor();
}

void ViewWidget::BuildListSlice() {
  // A minimised window builds again when it is restored and painted.
  if (services_ == nullptr || context_ == nullptr || view_.Work.Left == 0 || !Showing()) return;
  // Not inside a drawing (it holds the context) nor inside long work that
  // lets the events through: after them.
  if (drawing_ > 0 || (longWork_ && longWork_()) || !isValid()) {
    listSlices_.start(kListSliceRetryMs);
    return;
  }
  view_.Work.SliceCells = ListSliceCells();
  services_->BuildViewLists(*this);
  view_.Work.SliceCells = 0;
  if (view_.Work.Left != 0) {
    MoreListsLater();
    return;
  }
  // All built: the whole workpiece shows.
  update();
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
