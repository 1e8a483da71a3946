// --export-assets DIR: the start-up text and the song's prerender as in a normal run, then
// the show's content written as files for inspection, without starting the show. The files
// appear together or not at all; a failed export also removes the directories it made.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/export/effects2d_assets.h"
#include "host/export/export_assets.h"
#include "host/files/file_paths.h"
#include "host/files/message_text.h"
#include "host/files/output_file.h"
#include "host/files/output_journal.h"
#include "host/session/headless_host.h"
#include "host/session/show_link.h"

namespace {
std::string Problem(const std::string& dir, int error) {
  return "cannot export into " + Quoted(dir) + ": " + std::strerror(error);
}

// Creates dir and its missing parents; created gets the journal's step removing each one
// made, outermost first.
bool MakeDirectories(const std::string& dir, std::vector<int>& created, std::string& error) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = Problem(dir, ENOTDIR);
    return false;
  }
  if (errno == ENOENT && ParentOf(dir) != dir && !MakeDirectories(ParentOf(dir), created, error)) return false;
  const JournalCriticalSection made;  // the directory and its removal on a signal come together
  if (mkdir(dir.c_str(), 0777) != 0) {
    if (errno == EEXIST) return true;  // someone else's, made meanwhile
    error = Problem(dir, errno);
    return false;
  }
  created.push_back(JournalRemoveDirectory(dir));
  return true;
}

bool AddFile(OutputFileSet& files, const std::string& path, const void* data, size_t size, std::string& error) {
  OutputFile* file = files.Add(path, error);
  if (!file) return false;
  if (file->Write(data, size)) return true;
  file->Sync(error);  // says why the write failed
  return false;
}

// Every exported file into files, committed together; names gets each file's name.
bool AddFiles(const std::string& dir, OutputFileSet& files, std::vector<std::string>& names, std::string& error) {
  const auto add = [&](const std::string& name, const void* data, size_t size) {
    names.push_back(name);
    return AddFile(files, dir + "/" + name, data, size, error);
  };
  for (const ShowFile& song : ShowSongFiles())
    if (!add(song.name, song.data.data(), song.data.size())) return false;
  if (!ExportEffects2dAssets(dir, files, error)) return false;
  for (const char* sheet : {"font.png", "greetings.png", "picture.png", "picture-background.png"}) names.push_back(sheet);
  for (const ShowFile& model : ShowModelFiles())
    if (!add(model.name, model.data.data(), model.data.size())) return false;
  return files.Commit(error);
}

// The session's program: the show's start-up, then the files instead of the show.
int WriteAssets(const PortOptions& options) {
  ShowStartUpForExport();
  const std::string& dir = options.exportDirectory;
  std::string error;
  std::vector<int> created;
  OutputFileSet files;
  std::vector<std::string> names;
  if (!MakeDirectories(dir, created, error) || !AddFiles(dir, files, names, error)) {
    files.Discard();
    for (auto d = created.rbegin(); d != created.rend(); ++d) JournalUndo(*d);
    std::fprintf(stderr, "tavo: %s; nothing exported\n", error.c_str());
    return 1;
  }
  for (int step : created) JournalForget(step);
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "tavo: exported %zu files into %s: %s\n", names.size(), Quoted(dir, 4096).c_str(), list.c_str());
  return 0;
}
}  // namespace


int ExportAssets(const PortOptions& options) {
  VirtualTime time(0);
  Session session(options, {time, {}});
  session.program = [&options] { return WriteAssets(options); };
  return session.Run();
}
