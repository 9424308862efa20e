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
// While a run works, a slice of the lists waits this long for the paint of
// the run's next frame to build it.
constexpr int kRunListSliceWaitMs = 200;

}  // namespace

ViewWidget::ViewWidget(const DisplayListTable& table, QWidget* parent)
    : QOpenGLWidget(parent), view_(table) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button take the keyboard for the view.
  setMouseTracking(true);
  setMinimumSize(64, 48);
  // A paint that draws nothing (a minimised window, the moment between a
  // run's end and the window's seeing it) leaves the last frame shown, not
  // a frame buffer the driver may have discarded: every drawn frame clears
  // it first.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  listSlices_.setSingleShot(true);
  listSlices_.setInterval(0);
  connect(&listSlices_, &QTimer::timeout, this, [this] { BuildListSlice(); });
  // A paint is on the screen only once the window has composed it: until
  // then the window is not free for the run's next frame.
  connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
    if (!sceneDrawn_ || painter_ == nullptr) return;
    sceneDrawn_ = false;
    painter_->Shown();
  });
}

ViewWidget::~ViewWidget() {
  EndFlick();
  EndRotaryAnimation();
  // A wheel burst's timer calls this view.
  if (context_ != nullptr) context_->Queue.Timers().Kill(kWheelTimer);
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
  mouse_.Reset();
  runBusy_ = false;
  RestoreCursor();
}

uint32_t ViewWidget::Tick() const {
  return static_cast<uint32_t>(context_->Queue.Timers().TimeSource().NowMs());
}

namespace {

ClientPoint PixelOf(const QWidget& widget, const QPointF& at) {
  const double ratio = widget.devicePixelRatioF();
  return {static_cast<int32_t>(at.x() * ratio), static_cast<int32_t>(at.y() * ratio)};
}

MouseButton PlainButton(Qt::MouseButton button) {
  if (button == Qt::LeftButton) return MouseButton::kLeft;
  if (button == Qt::RightButton) return MouseButton::kRight;
  return button == Qt::NoButton ? MouseButton::kNone : MouseButton::kOther;
}

}  // namespace

ViewMouseEvent ViewWidget::PlainEvent(const QMouseEvent& event) const {
  ViewMouseEvent plain;
  plain.Button = PlainButton(event.button());
  plain.LeftHeld = (event.buttons() & Qt::LeftButton) != 0;
  plain.RightHeld = (event.buttons() & Qt::RightButton) != 0;
  plain.Ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  plain.Shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  plain.At = PixelOf(*this, event.position());
  plain.Tick = Tick();
  return plain;
}

ViewMouseFacts ViewWidget::MouseFacts() const {
  const ViewKeyFlags* flags = Flags();
  ViewMouseFacts facts;
  facts.MouseMode = context_->Dispatcher.Toggles.MouseMode;
  facts.MoveOnRightDown = context_->View.Window.Defs.Settings.MoveSwitch != 0;
  facts.SoundOn = context_->View.Window.Defs.Settings.SoundOn != 0;
  facts.ZoomBoxArmed = flags != nullptr && flags->ZoomBox != 0;
  facts.Box = view_.Zoom;
  facts.Width = view_.Camera.Width;
  facts.Height = view_.Camera.Height;
  return facts;
}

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
  const int32_t id = mouse_.CursorAtRest(context_->Dispatcher.Toggles.MouseMode,
                                         flags != nullptr && flags->ZoomBox != 0,
                                         context_->Queue.Timers().IsSet(kFlickTimer), runBusy_);
  if (id != 0) ShowCursor(id);
}

void ViewWidget::CtrlDown() { CarryOut(mouse_.CtrlDown(), nullptr); }

void ViewWidget::Wheel(int16_t steps) {
  if (context_ == nullptr) return;
  TimerTable& timers = context_->Queue.Timers();
  CarryOut(mouse_.Wheel(steps, timers.TimeSource().NowMs(), timers.IsSet(kWheelTimer)), nullptr);
}

void ViewWidget::SetRunBusy(bool busy) {
  runBusy_ = busy;
  RestoreCursor();
}

void ViewWidget::AnglesMoved() {
  // Every view's triad follows the angles (an image's too).
  context_->View.Display.RequestRebuild(kListOverlay);
  update();
}

void ViewWidget::DragTo(int32_t mode, ClientPoint at) {
  const double azimuth = context_->View.View.Azimuth, elevation = context_->View.View.Elevation;
  DragRotateView(context_->View.View, view_.Camera, mouse_.Drag(), mode,
                 context_->View.Window.Defs.Machine.MachineOrientation, at, Tick(), view_.Fixed);
  if (azimuth != context_->View.View.Azimuth || elevation != context_->View.View.Elevation)
    AnglesMoved();
  else if (view_.Camera.RedrawRequested != 0)
    update();
}

void ViewWidget::StartFlick() {
  context_->Queue.Timers().Set(kFlickTimer, kFlickTickMs, [this] {
    if (context_ == nullptr) return;
    FlickStep(context_->View.View, mouse_.Drag());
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
  if (context_ == nullptr || painter_ == nullptr) return;
  const int32_t cutting = context_->View.Window.Control.CuttingMode.load();
  const MachineKinematics& k = context_->View.Window.Defs.Kinematics;
  // The frame (for the lathe codes in force) only while a real run could
  // turn a table: an idle paint makes none for it.
  bool runs = RotaryAnimationRuns(cutting, k, {1, 0});
  if (runs && !RotaryAnimationRuns(cutting, k, {})) {
    const std::shared_ptr<const ViewFrame> frame = painter_->ShownFrame();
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

bool ViewWidget::CarryOut(const ViewMouseAnswer& answer, QMouseEvent* event) {
  for (const ViewMouseAction& action : answer.Actions) {
    switch (action.Do) {
      case ViewMouseDo::kFocus:
        setFocus(Qt::MouseFocusReason);
        break;
      case ViewMouseDo::kTakeKeyboard:
        if (event != nullptr) TakeKeyboard(event->globalPosition().toPoint());
        break;
      case ViewMouseDo::kEndFlick:
        EndFlick();
        break;
      case ViewMouseDo::kStartFlick:
        StartFlick();
        break;
      case ViewMouseDo::kCursor:
        ShowCursor(action.Value);
        break;
      case ViewMouseDo::kRestoreCursor:
        RestoreCursor();
        break;
      case ViewMouseDo::kDragActive:
        if (ViewKeyFlags* flags = Flags()) flags->DragActive = action.Value;
        break;
      case ViewMouseDo::kDragStep:
        DragTo(action.Value, action.At);
        break;
      case ViewMouseDo::kPick:
        context_->Services.PickOnView(action.At, action.Value != 0);
        break;
      case ViewMouseDo::kBoxStart:
        view_.Zoom = ZoomRectangle{1, action.At, action.At};
        break;
      case ViewMouseDo::kBoxTo:
        view_.Zoom.To = action.At;
        break;
      case ViewMouseDo::kZoomToBox:
        context_->Services.CentreViewAt(action.At);
        view_.Camera.Zoom *= action.Value;
        view_.Camera.RedrawRequested = 1;
        view_.Zoom = ZoomRectangle{};
        if (ViewKeyFlags* flags = Flags()) flags->ZoomBox = 0;
        break;
      case ViewMouseDo::kRepaint:
        update();
        break;
      case ViewMouseDo::kReleaseSound:
        context_->View.Window.Shell.StopSound();
        context_->View.Window.Shell.PlaySound("paperoku.wav");
        break;
      case ViewMouseDo::kZoomSteps:
        ZoomViewStep(view_.Camera, static_cast<int16_t>(action.Value));
        break;
      case ViewMouseDo::kStartWheelBurst:
        context_->Queue.Timers().Set(kWheelTimer, kWheelTickMs, [this] {
          if (context_ == nullptr) return;
          TimerTable& timers = context_->Queue.Timers();
          if (!mouse_.WheelRested(timers.TimeSource().NowMs())) return;
          timers.Kill(kWheelTimer);
          update();
        });
        break;
    }
  }
  if (event != nullptr && answer.Use == ViewMouseUse::kTaken) event->accept();
  return answer.Use == ViewMouseUse::kPass;
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  if (context_ == nullptr || CarryOut(mouse_.Press(PlainEvent(*event), MouseFacts()), event))
    QOpenGLWidget::mousePressEvent(event);
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (context_ == nullptr || CarryOut(mouse_.Move(PlainEvent(*event), MouseFacts()), event))
    QOpenGLWidget::mouseMoveEvent(event);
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
  if (context_ == nullptr || CarryOut(mouse_.Release(PlainEvent(*event), MouseFacts()), event))
    QOpenGLWidget::mouseReleaseEvent(event);
}

bool ViewWidget::event(QEvent* event) {
  // The right button during a drag pans, and a held mode 8 or 9 swaps its
  // press state: neither opens the popup.
  if (event->type() == QEvent::ContextMenu && mouse_.KeepsPopupShut()) {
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
  // Between the run thread's end (or its stop) and the window's seeing it
  // the run's records are free again, and a paint would draw every list the
  // run left stale at once while the run's end waits: the redraw of the end
  // (or the stop) draws them.
  if (runBusy_ && painter_ != nullptr && painter_->FrameKind() != SceneFrameKind::kRunBusy)
    return;
  ++paints_;
  if (painter_ == nullptr) return;
  const FixedPipelineScope scope;
  // A run that has ended draws its table at rest again.
  UpdateRotaryAnimation();
  ++drawing_;
  view_.Work.SliceCells = kWindowListSliceCells;
  painter_->Paint(*this);
  sceneDrawn_ = true;
  view_.Work.SliceCells = 0;
  --drawing_;
  MoreListsLater();
}

void ViewWidget::MoreListsLater() {
  if (view_.Work.Left == 0) return;
  // While a run works, the paint of its next frame builds the next slice,
  // from a newer copy of the workpiece: a slice in between would hold up
  // the run's handshake for that frame. Only a run that shows no frame for
  // a while leaves its slice to the timer.
  if (runBusy_)
    listSlices_.start(kRunListSliceWaitMs);
  else if (!listSlices_.isActive())
    listSlices_.start(0);
  // The busy cursor stays up while slices are left.
  if (context_ != nullptr && context_->View.Window.Progress.Pump.SetBusyCursor)
    context_->View.Window.Progress.Pump.SetBusyCursor();
}

void ViewWidget::BuildListSlice() {
  // A minimised window builds again when it is restored and painted.
  if (painter_ == nullptr || context_ == nullptr || view_.Work.Left == 0 || !Showing()) return;
  // Not inside a drawing (it holds the context) nor inside long work that
  // lets the events through: after them.
  if (drawing_ > 0 || (longWork_ && longWork_()) || !isValid()) {
    listSlices_.start(kListSliceRetryMs);
    return;
  }
  view_.Work.SliceCells = kWindowListSliceCells;
  painter_->BuildLists(*this);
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
