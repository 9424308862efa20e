/*
 * Names the movie file after the NC program and drives an AviRecorder. Starting opens the writer
 * and sizes a pixel buffer for one frame. Each frame call decides from the tool, tool axis and
 * block whether a frame is due, then reads the framebuffer into that buffer and appends it.
 * Closing frees the buffer. ServeAviRecording runs these steps in one call, in the order start
 * request, frame, close request, so a start and its first frame can come in the same call.
 */
#include "display/avi_recording.h"

#include <filesystem>

namespace vestan {

namespace {

// The longest file title the movie name is made from.
constexpr size_t kMaxTitle = 63;

// Sets the last seen tool, axis and block to the unseen markers, so the next facts count as
// changes.
void Forget(AviRecorder& r) {
  r.LastTool = kAviUnseen;
  r.LastAxis = {kAviUnseenAxis, kAviUnseenAxis, kAviUnseenAxis};
  r.LastBlock = kAviUnseen;
}

}  // namespace

std::string MakeAviFileName(std::string_view ncProgram, int32_t automatic) {
  const size_t slash = ncProgram.find_last_of("/\\");
  const std::string_view title =
      slash == std::string_view::npos ? ncProgram : ncProgram.substr(slash + 1);
  // The name is the title up to its first dot plus .AVI: C:\NC\PART1.NC gives PART1.AVI, and a
  // title with no dot is kept whole. Auto naming off, an empty title or one over 63 characters
  // gives the fixed name.
  if (automatic == 0 || title.empty() || title.size() > kMaxTitle) return kAviFixedName;
  const size_t dot = title.find('.');
  std::string name(title.substr(0, dot));
  return name + ".AVI";
}

std::string AviFilePath(const DefinitionFilePaths& paths, const Settings& settings) {
  // The video folder wins over the NC folder; with both empty, the name is returned alone.
  std::string folder = paths.VideoFolder.empty() ? paths.NcFolder : paths.VideoFolder;
  for (char& c : folder)
    if (c == '\\') c = '/';
  const std::string name = MakeAviFileName(paths.NcProgram, settings.VideoNameAuto);
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

int32_t StartAviRecording(AviRecorder& r, const MovieSettings& movie, std::string_view path,
                          const FrameGeometry& frame, std::string* error) {
  if (IsAviRecording(r)) CloseAviRecording(r);
  r.Buffer.clear();
  r.FrameCounter = 0;
  r.Frame = frame;
  r.Path = std::string(path);
  // Frames at every block or every update use the fast rate.
  const int32_t rate =
      movie.FrameEveryBlock != 0 || movie.FrameOnUpdate != 0 ? kAviFastRate : kAviSlowRate;
  const int32_t opened =
      r.Writer.Open(path, {frame.Width, frame.Height, rate, kAviStreamName}, error);
  // Only a kFileReplaced result counts as opened; any other is returned as it is, with the buffer
  // left empty.
  if (opened != kFileReplaced) return opened;
  r.Buffer.assign(frame.ImageBytes, 0);
  Forget(r);
  return kAviStarted;
}

bool AviFrameDue(AviRecorder& r, const MovieSettings& movie, const AviFrameFacts& facts) {
  if (!IsAviRecording(r)) return false;
  if (facts.Reset != 0) Forget(r);
  if (movie.Recording == 0) return false;
  bool due = false;
  // All three comparisons run on each call, so the last seen values stay current even when an
  // earlier test already made the frame due.
  if (facts.Tool != r.LastTool) {
    r.LastTool = facts.Tool;
    due = due || movie.FrameOnToolChange != 0;
  }
  if (facts.ToolAxis != r.LastAxis) {
    r.LastAxis = facts.ToolAxis;
    due = due || movie.FrameOnAxisChange != 0;
  }
  if (facts.Block != r.LastBlock) {
    r.LastBlock = facts.Block;
    due = due || movie.FrameEveryBlock != 0;
  }
  // The update switch makes every call due.
  return due || movie.FrameOnUpdate != 0;
}

bool WriteAviFrame(AviRecorder& r, GlCalls& gl) {
  if (!IsAviRecording(r)) return false;
  ReadFrameBuffer(gl, r.Frame, GlPixelFormat::kBgr, r.Buffer);
  return AddAviFrame(r, r.Buffer);
}

bool AddAviFrame(AviRecorder& r, std::span<const uint8_t> pixels) {
  if (!r.Writer.AddFrame(pixels)) return false;
  // The counter grows only for frames the writer took.
  ++r.FrameCounter;
  return true;
}

bool CaptureAviFrame(AviRecorder& r, GlCalls& gl, const MovieSettings& movie,
                     const AviFrameFacts& facts) {
  return AviFrameDue(r, movie, facts) && WriteAviFrame(r, gl);
}

int32_t CloseAviRecording(AviRecorder& r, std::string* error) {
  if (!IsAviRecording(r)) {
    if (error != nullptr) *error = "no movie is being recorded";
    return kAviNotOpen;
  }
  r.Buffer.clear();
  r.Buffer.shrink_to_fit();
  return r.Writer.Close(error);
}

AviServiceResult ServeAviRecording(AviRecording& recording, GlCalls& gl,
                                   const AviRecordingSources& in, const AviFrameFacts* facts) {
  AviServiceResult result;
  AviRecorder& r = recording.Recorder;
  // The request is taken even when recording is off, so it is not left for a later call.
  if (recording.StartRequest.exchange(0) != 0 && in.Movie.Recording != 0) {
    result.Started = StartAviRecording(r, in.Movie, AviFilePath(in.Paths, in.Options), in.Frame,
                                       &result.Error);
    if (result.Started != kAviStarted)
      result.Error = "cannot record the movie \"" + r.Path + "\": " + result.Error;
  }
  if (facts != nullptr) result.FrameWritten = CaptureAviFrame(r, gl, in.Movie, *facts);
  // A close request with nothing recording is dropped.
  if (recording.CloseRequest.exchange(0) != 0 && IsAviRecording(r)) {
    std::string why;
    result.Closed = CloseAviRecording(r, &why);
    if (result.Closed != kFileReplaced)
      result.Error = "cannot write the movie \"" + r.Path + "\": " + why;
  }
  return result;
}

}  // namespace vestan
