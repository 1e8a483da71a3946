// The song as a standard four-channel, 31-sample tracker module, for players outside the show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int moduleHeaderBytes = 1084;   // title, 31 sample headers, order table, "M.K."
constexpr int modulePatternBytes = 1024;  // 64 rows x 4 channels x 4 bytes

std::vector<uint8_t> SongModuleBytes();  // built from the song tables
// For the port's asset export; false with a message in error when the file cannot be written.
bool WriteSongModule(const std::string& path, std::string& error);
