// Save-state files and the compressed states a session keeps: a header (magic, format
// version, the build's state layout id, the show tick, sizes, a checksum) over the
// zstd-compressed state. Knows the state only as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t stateFileVersion = 1;
constexpr size_t stateFileHeaderBytes = 48;
constexpr size_t stateRawLimit = 64u << 20;  // a state larger than this is refused unread

std::vector<uint8_t> CompressState(const std::vector<uint8_t>& raw, int level);
// False when packed is not one zstd frame of exactly rawSize bytes.
bool DecompressState(const uint8_t* packed, size_t size, size_t rawSize, std::vector<uint8_t>& raw);

std::vector<uint8_t> EncodeStateFile(const std::vector<uint8_t>& raw, int32_t tick);
// The raw state and its tick; false with the reason (one phrase) in error.
bool DecodeStateFile(const uint8_t* file, size_t size, std::vector<uint8_t>& raw, int32_t& tick, std::string& error);
// Reads path whole (at most what a state file can hold) and decodes it, then restores it once
// to see that this build can run it, and powers the machine on again. False with
// "cannot load state file 'PATH': reason" in error.
bool LoadStateFile(const std::string& path, std::vector<uint8_t>& raw, int32_t& tick, std::string& error);
