// The whole machine as one state: the reset of every layer to power-on, and the save and
// restore of every record of every layer in a fixed order, lowest layer first.
// The scene table is wiring (tests stand in for steps), not state: it is left out.
#include "engine3d/engine3d.h"
#include "effects2d/effects2d.h"
#include "pc/pc.h"
#include "pc/state_io.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"
#include "scenes/stone_circle.h"
#include "scenes/title.h"
#include "show/show.h"
#include "sound/sound.h"

namespace {
void (*const showServices[])() = {TickService};
constexpr int showServiceCount = 1;

void ResetShowRecord() {
  showClocksStarted = false;
  lastFrameTick = 0;
  framesShown = 0;
  escPressed = false;
  tickBusy = 0;
  timelineBlock = 0;
  cueWaitBlock = -1;
}
}  // namespace

void ResetShowState() {
  PcPowerOn();
  ResetPlatform();
  ResetSoundState();
  ResetEngine3d();
  ResetEffects2d();
  ResetScenes();
  ResetSceneBlocks();
  ResetShowRecord();
}

// The tick runs on a thread of its own in real time: held off, so the state is one moment's.
bool SaveShowState(std::vector<uint8_t>& state) {
  PcHoldTicks();
  StateWriter w;
  w.bytes.reserve(state.capacity());
  const bool saved = SavePlatformState(w, showServices, showServiceCount);
  SaveSoundState(w);
  SaveEngine3dState(w);
  SaveEffects2dState(w);
  SaveScenesState(w);
  StatePutRecord(w, static_cast<uint8_t>(showClocksStarted.load()));
  StatePutRecord(w, lastFrameTick);
  StatePutRecord(w, framesShown);
  StatePutRecord(w, static_cast<uint8_t>(escPressed));
  StatePutRecord(w, tickBusy);
  StatePutRecord(w, timelineBlock);
  StatePutRecord(w, cueWaitBlock);
  state = std::move(w.bytes);
  PcReleaseTicks();
  return saved;
}

namespace {
bool RestoreHeld(const uint8_t* state, size_t size) {
  StateReader r{state, size};
  uint8_t started = 0, esc = 0;
  const bool read = RestorePlatformState(r, showServices, showServiceCount) && RestoreSoundState(r) &&
                    RestoreEngine3dState(r) && RestoreEffects2dState(r) && RestoreScenesState(r) &&
                    StateGetRecord(r, started) && StateGetRecord(r, lastFrameTick) &&
                    StateGetRecord(r, framesShown) && StateGetRecord(r, esc) && StateGetRecord(r, tickBusy) &&
                    StateGetRecord(r, timelineBlock) && StateGetRecord(r, cueWaitBlock);
  if (!read || r.at != r.size || timelineBlock < 0 || timelineBlock >= sceneCount || cueWaitBlock < -1 ||
      cueWaitBlock == 0 || cueWaitBlock >= sceneCount || started > 1 || esc > 1)
    return false;
  showClocksStarted = started != 0;
  escPressed = esc != 0;
  return true;
}
}  // namespace

bool RestoreShowState(const uint8_t* state, size_t size) {
  PcHoldTicks();
  const bool restored = RestoreHeld(state, size);
  PcReleaseTicks();
  return restored;
}

// FNV-1a over the size of every part a state holds and the kind of Real: a build whose records
// differ gets another id. Bump the first value when the order or the meaning changes.
uint64_t ShowStateLayout() {
  const uint64_t parts[] = {2,
                            sizeof(Real),
                            sizeof pcMemory,
                            sizeof(VesaState),
                            sizeof(VgaDac),
                            sizeof(ScreenImages),
                            sizeof(RandomGenerator),
                            sizeof(CpuFlags),
                            sizeof(SoundDriverState),
                            sizeof(MusicBuffers::patternBuffers),
                            sizeof(MeshSlots),
                            sizeof(ViewState),
                            sizeof(FlareTable),
                            sizeof(CameraTrackState),
                            sizeof(ScrollTextState),
                            sizeof(GreetingState),
                            sizeof(PictureState),
                            sizeof(SinCosTables),
                            sizeof(TitleAnimation),
                            sizeof(Scene2Loop),
                            sizeof(Scene3State),
                            sizeof(Scene4State),
                            sizeof(Scene6State),
                            sizeof(ShowState),
#if TAVO_SOFT_EXTENDED
                            2
#else
                            1
#endif
  };
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint64_t part : parts)
    for (int i = 0; i < 8; ++i) h = (h ^ ((part >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}
