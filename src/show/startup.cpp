// Program entry and exit as the show defines them: banner and probes in text mode, the
// command line, the song, the shared tables, the timer hook and the graphics mode; after the
// timeline, the way back to text mode with the closing lines and the frame rate.
#include <string>

#include "effects2d/effects2d.h"
#include "pc/pc.h"
#include "engine3d/engine3d.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "show/show.h"
#include "sound/sound.h"

namespace {
constexpr char club = '\x05';
constexpr char square = '\xFE';

const char* StatusWord(bool found) { return found ? "founded" : "not detected"; }

// "<lead><square> <label><dots> <status>": the status words start in one column (54).
void WriteProbeLine(std::string_view lead, const char* label, int dots, bool found) {
  WriteText(lead, 0);
  WriteChar(square);
  WriteChar(' ');
  WriteText(label);
  for (int i = 0; i < dots; ++i) WriteChar('.');
  WriteChar(' ');
  WriteText(StatusWord(found));
  WriteLine();
}

void ReadCommandLine() {
  if (ArgumentCount() < 1) return;
  const ShortString arg = Argument(1);
  int position = 0;
  if (arg.length > 0 && arg.chars[0] == '-') position = 1;
  if (position >= arg.length) return;
  const char c = arg.chars[position];
  if (c < '0' || c > '9') return;
  if (c == '0') {
    soundEnabled = false;
    WriteText("! Sound disabled !", 32);
    WriteLine();
  } else {
    dmaChannel = static_cast<uint16_t>(c - '0');
    WriteText("\xFE DMA set to ", 27);
    WriteInt(dmaChannel, 0);
    WriteLine();
  }
}

void WriteBanner() {
  WriteChar(club);
  WriteText(" QUELBY NIMBU PRESENTS");
  WriteLine();
  WriteChar(club);
  WriteText(" 64k introduction for KORVALT'00");
  WriteLine();
  WriteChar(club);
  WriteText(" The T-A-V-O");
  WriteLine();
  WriteProbeLine("\x05 searching.. ", "MMX technology", 23, cpuHasMmx);
  WriteProbeLine("              ", "cpu with 3D support", 18, cpuHas3D);
}

void StartSound() {
  AllocateDmaBuffer();
  if (!soundEnabled) return;  // no usable channel or buffer: the driver has said so
  ArmCard();
  SpeakerOn();
  WriteChar(club);
  WriteText(" loading audio..");
  FlushOutput();
  RenderMusic();
  WriteText("done.");
  WriteLine();
}

void Shutdown() {
  UnhookTimer();  // 18.2 Hz again, then the old vector: both clocks stop here
  SetTextMode();
  WriteChar(club);
  WriteText(" The T-A-V-O ends now...");
  WriteLine();
  WriteChar(club);
  WriteText(" Average framerate : ");
  const Real seconds = static_cast<Real>(showClock.load()) / 50;
  WriteReal(static_cast<Real>(framesShown) / seconds, 3, 2);
  WriteText(" frames per second");
  WriteLine();
  WriteChar(club);
  WriteText(" Thanx for watching...");
  WriteLine();
  if (soundEnabled) ShutdownCard();
}
}  // namespace

void RunStartUpText() {
  InitRuntime();
  WriteBanner();
  soundEnabled = ProbeCard();
  WriteProbeLine("              ", "Sound Blaster compatible soundcard", 3, soundEnabled);
  ReadCommandLine();
  if (soundEnabled) StartSound();
}

int RunProgram() {
  RunStartUpText();
  WriteChar(club);
  WriteText(" launching..");
  FlushOutput();
  BuildFlareSprite();
  BuildParticleRings();
  Randomize();
  escPressed = false;
  musicOn = 0;
  showPhase = 0;
  framesShown = 0;
  HookTimer(TickService);
  BuildSinCosTables();
  BuildGreetingImages();
  lightLength = 1.593737745050923;
  SetGraphicsMode();
  showPhase = 1;
  PrepareTitle();
  ResetTitleAnimation();
  showClock = 0;
  lastFrameTick = 0;
  sceneClock = 0;
  showClocksStarted = true;
  if (soundEnabled) musicOn = 1;
  if (!RunTimeline()) return programLeft;
  Shutdown();
  return 0;
}

int ResumeProgram() {
  if (!ResumeTimeline()) return programLeft;
  Shutdown();
  return 0;
}
