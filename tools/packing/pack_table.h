// The generators' side of platform/packed_table.h: packs a table's plain bytes, checks that
// the show's decoder rebuilds them, and writes the table's storage and definition. A
// generator lists src/platform/packed_table.cpp among its sources.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/packed_table.h"

struct PackedSum {
  std::string name;
  uint64_t sum;  // TableSum of the plain bytes
};

inline std::vector<uint8_t> PackColumns(const std::vector<uint8_t>& plain, size_t stride, bool delta) {
  std::vector<uint8_t> packed;
  for (size_t column = 0; column < stride; ++column) {
    uint8_t above = 0;
    for (size_t at = column; at < plain.size(); at += stride) {
      packed.push_back(delta ? static_cast<uint8_t>(plain[at] - above) : plain[at]);
      above = plain[at];
    }
  }
  return packed;
}

// One table as the show declares it: its storage is `TYPE NAMEPlain EXTENT`, and the show
// reads `DEFINITION` (default `const TYPE (&NAME)EXTENT`), bound to the rebuilt storage.
struct PackedTable {
  std::string type;        // element type, e.g. "int16_t"
  std::string name;
  std::string extent;      // e.g. "[600][3]"
  std::string definition = "";  // e.g. "const uint8_t* const pictureData"; empty: the default
  bool local = false;      // defined in an unnamed namespace
};

// Writes the table rebuilt at start-up from its packed bytes. Exits on a table the decoder
// would not rebuild exactly.
inline PackedSum WritePacked(std::ostream& out, const PackedTable& t, const std::vector<uint8_t>& plain,
                             size_t stride, bool delta) {
  const std::vector<uint8_t> packed = PackColumns(plain, stride, delta);
  std::vector<uint8_t> rebuilt(plain.size());
  UnpackColumns(rebuilt.data(), rebuilt.size(), packed.data(), stride, delta);
  if (plain.size() % stride != 0 || rebuilt != plain) {
    std::fprintf(stderr, "%s: %zu bytes do not pack in columns of %zu\n", t.name.c_str(), plain.size(), stride);
    std::exit(1);
  }
  out << "// " << t.name << ": " << plain.size() << " bytes in byte columns of " << stride
      << (delta ? ", each byte the change from the one above" : "") << ".\nnamespace {\n"
      << t.type << ' ' << t.name << "Plain" << t.extent << ";\nconst uint8_t " << t.name << "Packed[" << packed.size()
      << "] = {";
  for (size_t i = 0; i < packed.size(); ++i) out << (i % 20 == 0 ? "\n   " : "") << ' ' << int{packed[i]} << ',';
  out << "\n};\n" << (t.local ? "" : "}  // namespace\n");
  if (t.definition.empty())
    out << "const " << t.type << " (&" << t.name << ')' << t.extent;
  else
    out << t.definition;
  out << " = UnpackTable(" << t.name << "Plain, "
      << t.name << "Packed, " << stride << ", " << (delta ? "true" : "false") << ");\n"
      << (t.local ? "}  // namespace\n" : "") << '\n';
  return {t.name, TableSum(plain.data(), plain.size())};
}

// Writes LIST, the tables' sums for the tests, ending in an entry without a name.
inline void WriteSums(std::ostream& out, const std::string& list, const std::vector<PackedSum>& sums) {
  out << "extern const PackedTableSum " << list << "[] = {\n";
  for (const PackedSum& s : sums)
    out << "    {\"" << s.name << "\", " << s.name << "Plain, sizeof " << s.name << "Plain, 0x" << std::hex << s.sum
        << std::dec << "ull},\n";
  out << "    {nullptr, nullptr, 0, 0},\n};\n";
}
