// The window host: SDL2, real time. The window is the session's video sink; it serves the
// main thread (events, and the screen shown on every display refresh, so palette fades show
// even when no frame is presented). Only main.cpp and the window tests include this.
#pragma once

#include <string>
#include <vector>

#include "host/command/key_table.h"
#include "host/session/options.h"
#include "host/session/session.h"

class SdlAudioSink;

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_KeyboardEvent;

class WindowSink : public VideoSink {
 public:
  ~WindowSink() override { Close(); }
  // False with noDisplay set where there is nothing to show a window on, or with error set
  // where a window could not be made.
  bool Open(const PortOptions& options, std::string& error, std::string& noDisplay);
  void Close();
  void SetAudio(SdlAudioSink* audio) { audio_ = audio; }  // for mute and volume keys
  bool Serves() const override { return true; }
  void Serve(Session& session) override;
  // For tests: show the screen once (after the pending events), resize, the X11 id (0 elsewhere).
  void Refresh();
  void Resize(int w, int h);
  unsigned long SystemId() const;
  std::string SaveScreenshot();  // F12: the path written, or empty after a message
  bool Failed() const override { return screenshotFailed_; }  // an F12 shot was not written

 private:
  bool OpenSdl(const PortOptions& options, std::string& error, std::string& noDisplay);
  void HandleEvent(const SDL_Event& e);
  void HandleKey(const SDL_KeyboardEvent& e);
  bool HandlePlayerKey(const SDL_KeyboardEvent& e);
  void JumpScene(int direction);
  void Jump(PlayerAction action, int arg);
  void DrawSeekMark(int x, int y, int w, int h);
  void UpdateTitle();
  void ToggleFullscreen();
  bool WindowManagerRuns();
  bool Fullscreen() const;
  void Draw();
  void DrawPauseMark(int x, int y, int w, int h);
  void UploadScreen();
  void EnsureEnlarged(int w, int h);

  Session* session_ = nullptr;  // while serving: where keys and the close go
  SdlAudioSink* audio_ = nullptr;  // the window's sound, or null
  std::string title_;           // as last set
  PictureAspect aspect_ = PictureAspect::fourByThree;
  bool integerScaling_ = false;
  bool sdlOn_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;    // 640x400, nearest
  SDL_Texture* enlarged_ = nullptr;  // integer enlargement, reduced linearly to the window
  int enlargedW_ = 0, enlargedH_ = 0;
  int windowManager_ = -1;           // whether one runs: 1 yes, 0 no, -1 not asked yet
  bool ownFullscreen_ = false;       // fullscreen done by the window itself (no window manager)
  int keptX_ = 0, keptY_ = 0, keptW_ = 0, keptH_ = 0;  // the window before its own fullscreen
  std::vector<uint8_t> pixels_;      // the screen's indices, 640x400
  bool screenshotFailed_ = false;    // an F12 screenshot could not be written (said on stderr)
};

// noDisplay is set (and nothing shown) where no display exists; the caller may render instead.
int RunWindowed(PortOptions& options, std::string& noDisplay);
