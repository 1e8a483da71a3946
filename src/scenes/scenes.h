// The six scenes as the timeline sees them: a set-up run before the cue, and per frame a
// drawing step, a presentation step and the extras that follow presentation.
#pragma once

#include <cstdint>

#include "engine3d/engine3d.h"
#include "scenes/clocks.h"

// Tables built at launch and shared by the title and the greetings scene.
struct SinCosTables {
  uint8_t sinTab[256];  // RoundNearest((sin(i*2pi/256) + 1) * 127), 0..254; zero until built
  uint8_t cosTab[256];  // the same with cosine
};
extern SinCosTables sinCosTables;
inline constexpr auto& sinTab = sinCosTables.sinTab;
inline constexpr auto& cosTab = sinCosTables.cosTab;
void BuildSinCosTables();
void ResetSinCosTables();  // all zero

// What the scenes show, for the export: rgb[e] (6-bit DAC levels) is the colour on screen of a
// model face stored with colour entry e (its scene's model walk applied: offset, glass over
// black), of the picture's entries as revealed, of the greetings canvas; without the one-level
// noise some palettes add.
void StonesFaceColours(uint8_t rgb[256][3]);   // scene 2, solid mode
void LettersFaceColours(uint8_t rgb[256][3]);  // scene 3
void Scene4FaceColours(uint8_t rgb[256][3]);   // the bowl and the relit figure
void PictureColours(uint8_t rgb[256][3]);      // entries 0..63: the picture background
void GreetingColours(uint8_t rgb[256][3]);     // scene 6's mirrored warm ramp

// DAC entries 0..count-1 one step darker (components stop at 0); shared by the flights.
void DarkenDacEntries(int count);

// Scene 1, the title. Prepared by the start-up while the clocks run.
void PrepareTitle();         // relief texture, title palette, cleared frame, glowing text
void ResetTitleAnimation();  // animation state back to its first frame
void DrawTitleFrame();       // one frame into frameBuffer (pacing and ShowFrame by the timeline)

// The 3D scenes' renderers: the engine's slot renderer with each scene's variant.
void RenderScene2(const Matrix4& cameraMatrix);      // rings only while showPhase is 2
void RenderScene3(const Matrix4& cameraMatrix);
void RenderScene4(const Matrix4& cameraMatrix);      // scene 4 while sceneClock < 1800
void RenderScene4View(const Matrix4& cameraMatrix);  // scene 4 from 1800: view-space keys

// Scene 2, the flight through the stone circle.
void SetupScene2();
void DrawScene2Frame();
void PresentScene2();  // ShowFrame, or nothing during the closing passes
void AfterScene2Frame();

// Scene 3, the flight past the lettering.
void SetupScene3();
void DrawScene3Frame();
void PresentScene3();  // ShowFrame, or ShowImage(workBufferB) on dissolve frames
void AfterScene3Frame();
// Each scene's state between frames is one record, every field commented once; the show's
// names are references into it. ResetScenes puts every scene record back to power-on.
struct Scene3State {
  double gridSlope = 0.0;            // slope of the grid lines: 0.0, 0.1 .. 0.9; kept between periods
  bool scene3ShowsDissolve = false;  // this pass presents workBufferB (sceneClock < 100 when drawn)
};
extern Scene3State scene3State;
inline constexpr auto& gridSlope = scene3State.gridSlope;
inline constexpr auto& scene3ShowsDissolve = scene3State.scene3ShowsDissolve;
void ResetScene3();

// Scene 4, the four-object flight into the picture.
void PictureTransition();  // runs before showPhase becomes 4
void SetupScene4();
void DrawScene4Frame();
void AfterScene4Frame();
struct Scene4State {
  bool scene4EndMark;           // set by the frame whose drawing first saw sceneClock above 2500
  uint8_t savedPalette[256][3]; // palette copy with the warm ramp in 0..63; 1..63 are used
  uint8_t paletteShown;         // 1 once the full palette has been written after the fade-in
};
extern Scene4State scene4State;
inline constexpr auto& scene4EndMark = scene4State.scene4EndMark;
inline constexpr auto& savedPalette = scene4State.savedPalette;
inline constexpr auto& paletteShown = scene4State.paletteShown;
void ResetScene4();  // all zero

// Scene 5, the melting picture: ShowImage(workBufferA), frames not counted.
void DrawScene5Frame();

// Scene 6, the greetings in the plasma band (rows 99..299), refracted through the canvas.
void SetupScene6();
void DrawScene6Frame();  // plasma, phase advance, refraction, release, fade, flash
void DrawPlasmaBand();
void AdvancePlasmaPhases();
void RefractThroughCanvas();  // columns 80..560, rows 100..298; canvas pixels above 0 sink by one
void FadeOutPalette();        // from sceneClock 1489 on; black from 1614
void FlashBand();
struct Scene6State {
  int32_t plasmaPhase1;  // grows by 3 or 4 a frame, from 0 (set up by SetupScene6)
  int32_t plasmaPhase2;  // grows by 2 or 3 a frame, from 445
  uint8_t plasmaPhase3;  // grows by 1 or 2 a frame, wraps at 256, from 95
  uint8_t plasmaPhase4;  // grows by 0 or 1 a frame, wraps at 256, from 70
  uint8_t flashPending;  // 1 from a greeting period boundary until the flash is drawn
};
extern Scene6State scene6State;
inline constexpr auto& plasmaPhase1 = scene6State.plasmaPhase1;
inline constexpr auto& plasmaPhase2 = scene6State.plasmaPhase2;
inline constexpr auto& plasmaPhase3 = scene6State.plasmaPhase3;
inline constexpr auto& plasmaPhase4 = scene6State.plasmaPhase4;
inline constexpr auto& flashPending = scene6State.flashPending;
void ResetScene6();  // all zero, as before SetupScene6

// The clocks and every scene's record (title, stone circle, 3, 4, 6) to power-on.
void ResetScenes();  // every record of the scenes and the clocks
// A save state's part of this layer (its _state.cpp): false from a restore when the state is
// not whole or a value is out of range.
struct StateWriter;
struct StateReader;
void SaveScenesState(StateWriter& w);
bool RestoreScenesState(StateReader& r);
