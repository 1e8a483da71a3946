// Placeholders until the sound driver lands: no card answers.
#include "sound/sound.h"

// Nothing here reaches a device: both card checks return false, the other operations do nothing,
// and soundEnabled stays false unless code elsewhere sets it.
uint16_t sbBase = 0;
bool soundEnabled = false;
uint16_t dmaChannel = 1;
DmaBuffer dmaBuffer = {};

bool ProbeCard() { return false; }
bool ResetDsp() { return false; }
void WriteDsp(uint8_t) {}
void SetTimeConstant(uint8_t) {}
void SpeakerOn() {}
void StartOutput() {}
void AllocateDmaBuffer() {}
void ArmCard() {}
void RearmTransfer() {}
void ShutdownCard() {}
void RenderMusic() {}
void StreamMusicTick() {}
void ResetSoundState() { soundEnabled = false; dmaChannel = 1; }
