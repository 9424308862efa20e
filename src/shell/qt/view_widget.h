// The main window's 3-D view: a QOpenGLWidget (compatibility profile) that
// is one of the program's view surfaces, with a view record of its own. It
// paints the scene of the frame shown now through the shell's services;
// during a run its lists are brought up to date in the run's handshake, so
// a paint (an expose, a resize) only calls them.
#pragma once

#include <QOpenGLWidget>
#include <QTimer>

#include "display/view_camera.h"
#include "display/view_surface.h"
#include "shell/core/view_mouse.h"
#include "shell/core/view_mouse_controller.h"

#include <functional>
#include <memory>

namespace vestan {

class ScenePainter;
struct ShellContext;
struct ViewKeyFlags;
class FixedPipelineScope;

class ViewWidget : public QOpenGLWidget, public ViewSurface {
 public:
  ViewWidget(const DisplayListTable& table, QWidget* parent = nullptr);
  ~ViewWidget() override;

  // Main thread, once the shell is there: who paints the scene.
  void SetPainter(ScenePainter* painter) { painter_ = painter; }
  // Main thread, once the shell is there: the records the mouse turns,
  // zooms, pans and picks on; null when the window is detached.
  void SetContext(ShellContext* context);
  // Z: the zoom box armed; the next drag draws it, its release zooms to it.
  void StartZoomBox();

  // The cursor over the view, by cursor id (the mouse modes' table).
  void ShowCursor(int32_t id);
  int32_t CursorId() const { return cursorId_; }
  // A mouse mode was chosen: its cursor.
  void ShowMouseModeCursor(int32_t mode) { ShowCursor(CursorOfMouseMode(mode)); }
  // The cursor at rest after a drag, a tool's release, a key or the end of
  // the busy cursor: the run's busy one while a run works, else as the
  // mouse mode says. A zoom box or drag under way keeps its own.
  void RestoreCursor();
  // Ctrl went down: a turning drag zooms from now on.
  void CtrlDown();
  // The wheel turned steps zoom steps (not 0) over the window: the zoom
  // changes now, the view is painted once the burst of notches rests.
  void Wheel(int16_t steps);
  // A run works (its thread runs), or it stopped or ended.
  void SetRunBusy(bool busy);
  // The flick's turning stopped (an editor key, a press).
  void StopAutoRotation() { EndFlick(); }
  // Where the keyboard goes when the cursor moves over the view with no
  // drag, zoom box or wheel burst under way: a window of the program lying
  // over the cursor (the tool list), else the view. None: the view.
  std::function<QWidget*(const QPoint& global)> KeyboardWindowAt;

  SceneView& View() override { return view_; }
  bool Begin(std::string* error = nullptr) override;
  GlCalls& Gl() override { return gl_; }
  void End() override;
  void RequestPaint() override { update(); }
  bool Showing() const override;

  // Long work on the main thread that lets the window's events through now
  // (its lists must not be built then: the work may be changing the model).
  void SetLongWorkTest(std::function<bool()> test) { longWork_ = std::move(test); }
  // A large workpiece's lists are built a slice at a time, between the
  // window's events, with the busy cursor: true while slices are left.
  bool BuildingLists() const { return view_.Work.Left != 0; }

  // Frames painted so far.
  int64_t Paints() const { return paints_; }
  // Drawing now (a paint, or between Begin and End): the window's events
  // must wait, a repaint inside would take the context away.
  bool Drawing() const { return drawing_ > 0; }

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  SceneView view_;
  OpenGlCalls gl_;
  ScenePainter* painter_ = nullptr;
  int64_t paints_ = 0;
  ShellContext* context_ = nullptr;
  // What the mouse does to the view, event by event.
  ViewMouseController mouse_;
  int32_t cursorId_ = kCursorArrow;
  bool runBusy_ = false;
  uint32_t Tick() const;
  ViewMouseEvent PlainEvent(const QMouseEvent& event) const;
  ViewMouseFacts MouseFacts() const;
  // The mouse's commands, in their order; true when the event is to go on
  // to the widget's own handling.
  bool CarryOut(const ViewMouseAnswer& answer, QMouseEvent* event);
  void DragTo(int32_t mode, ClientPoint at);
  void StartFlick();
  void EndFlick();
  // Timer 7: the turning table spins while a real cutting run turns it.
  void UpdateRotaryAnimation();
  void EndRotaryAnimation();
  // The angles changed: the overlay of every view and a repaint.
  void AnglesMoved();
  ViewKeyFlags* Flags() const;
  // A move over the view: the keyboard to the view (or the window over it).
  void TakeKeyboard(const QPoint& global);
  int32_t drawing_ = 0;
  // The scene was painted and the window has not put it on the screen yet.
  bool sceneDrawn_ = false;
  // The next slice of a long list build, once the window's events are
  // served.
  QTimer listSlices_;
  std::function<bool()> longWork_;
  void MoreListsLater();
  void BuildListSlice();
  // The window's own state put aside between Begin and End.
  std::unique_ptr<FixedPipelineScope> scope_;
};

// The format every OpenGL context of the window takes: a compatibility
// profile (display lists, immediate mode) with a depth buffer. Set before
// the application object is made.
void SetWindowOpenGlFormat();

}  // namespace vestan
