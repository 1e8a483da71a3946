// --export-assets DIR: the start-up text and the song's prerender as in a normal run, then
// the show's content written as files for inspection, without starting the show.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "sound/song_module.h"
#include "engine3d/engine3d.h"
#include "host/effects2d_assets.h"
#include "host/export_assets.h"
#include "host/headless.h"
#include "platform/runtime.h"
#include "show/show.h"
#include "sound/sound.h"

namespace {
void DiscardText(std::string_view) {}

bool MakeDirectory(const std::string& dir, std::string& error) {
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = "'" + dir + "' exists and is not a directory";
    return false;
  }
  // Create missing parents one level at a time.
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
    mkdir(dir.substr(0, slash).c_str(), 0777);
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create directory '" + dir + "': " + std::strerror(errno);
    return false;
  }
  return true;
}
}  // namespace

bool CheckExportDirectory(const std::string& dir, std::string& error) {
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    error = "--export-assets: '" + dir + "' exists and is not a directory";
    return false;
  }
  return true;
}

namespace {
// The session's program: the show's start-up, then the files instead of the show.
int WriteAssets(const PortOptions& options) {
  RunStartUpText();
  if (!soundEnabled) {  // the song is exported even when the show would play silent
    const ConsoleSink shown = consoleSink;
    consoleSink = DiscardText;
    RenderMusic();
    FlushOutput();
    consoleSink = shown;
  }
  std::string error;
  const std::string& dir = options.exportDirectory;
  const std::string song = dir + "/song.wav";
  if (!MakeDirectory(dir, error) || !WriteSongWav(song, error) ||
      !WriteSongModule(dir + "/song.mod", error) || !ExportEffects2dAssets(dir, error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  if (!ExportModelsObj(dir.c_str())) {
    error = "cannot write the models into '" + dir + "'";
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return 1;
  }
  for (const char* name : {"song.wav", "song.mod", "font.png", "greetings.png", "picture.png", "picture-background.png",
                           "stones.obj", "letters.obj", "bowl.obj", "figure.obj"})
    std::printf("wrote %s/%s\n", dir.c_str(), name);
  return 0;
}
}  // namespace

int ExportAssets(const PortOptions& options) {
  VirtualTime time(0);
  Session session(options, {time, {}});
  session.program = [&options] { return WriteAssets(options); };
  return session.Run();
}
