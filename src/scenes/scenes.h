// The six scenes as the timeline sees them: a set-up run before the cue, and per frame a
// drawing step, a presentation step and the extras that follow presentation.
#pragma once

#include <cstdint>

// DAC entries 0..count-1 one step darker (components stop at 0); shared by the flights.
void DarkenDacEntries(int count);

// Scene 1, the title. Prepared by the start-up while the clocks run.
void PrepareTitle();         // relief texture, title palette, cleared frame, glowing text
void ResetTitleAnimation();  // animation state back to its first frame
void DrawTitleFrame();       // one frame into frameBuffer (pacing and ShowFrame by the timeline)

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
extern double gridSlope;           // slope of the grid lines: 0.0, 0.1 .. 0.9; kept between periods
extern bool scene3ShowsDissolve;   // this pass presents workBufferB (sceneClock < 100 when drawn)

// Scene 4, the four-object flight into the picture.
void PictureTransition();  // runs before showPhase becomes 4
void SetupScene4();
void DrawScene4Frame();
void AfterScene4Frame();
extern bool scene4EndMark;  // set by the frame whose drawing first saw sceneClock above 2500
extern uint8_t savedPalette[256][3];  // palette copy with the warm ramp in 0..63; 1..63 are used
extern uint8_t paletteShown;          // 1 once the full palette has been written after the fade-in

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
extern int32_t plasmaPhase1;  // grows by 3 or 4 a frame, from 0
extern int32_t plasmaPhase2;  // grows by 2 or 3 a frame, from 445
extern uint8_t plasmaPhase3;  // grows by 1 or 2 a frame, wraps at 256, from 95
extern uint8_t plasmaPhase4;  // grows by 0 or 1 a frame, wraps at 256, from 70
extern uint8_t flashPending;  // 1 from a greeting period boundary until the flash is drawn
