// Build-time generator: draws the show's picture from its shape list (data/picture.txt) and the
// font in flat tones, run-length packs it and writes the packed stream as a C++ table, plus a
// PGM to look at. Flat, because the melt of the fifth scene keeps equal runs and wears every
// gradient away: each pixel takes one of a few tones, with no smoothing at the edges.
// Usage: picture SHAPES FONT OUTPUT.CPP OUTPUT.PGM
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font_file.h"
#include "packing/pack_table.h"

namespace {

constexpr int width = 160;
constexpr int height = 128;
constexpr double pi = 3.14159265358979323846;

struct Shape {
  std::string kind;  // ellipse, limb, letters
  double a[7];
  std::string word;
};

struct Scene {
  double light[3] = {0, 0, 1};
  double terminator = 0.3;  // surfaces facing the light by less than this cosine are in shadow
  double shadow = 0.6;      // share of its level a surface in shadow keeps
  double halo[5] = {};
  std::vector<Shape> shapes;
};

FontBytes font;

bool Fail(const std::string& message) {
  std::fprintf(stderr, "picture: %s\n", message.c_str());
  return false;
}

bool ReadScene(const std::string& path, Scene& scene) {
  std::ifstream in(path);
  if (!in) return Fail("cannot open " + path);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream f(line);
    std::string kind;
    if (!(f >> kind)) continue;
    Shape s{kind, {}, ""};
    bool ok = true;
    if (kind == "light") {
      ok = static_cast<bool>(f >> scene.light[0] >> scene.light[1] >> scene.light[2]);
      const double n = std::sqrt(scene.light[0] * scene.light[0] + scene.light[1] * scene.light[1] +
                                 scene.light[2] * scene.light[2]);
      for (double& c : scene.light) c /= n;
      continue;
    } else if (kind == "shadow") {
      ok = static_cast<bool>(f >> scene.shadow >> scene.terminator);
    } else if (kind == "halo") {
      for (double& v : scene.halo) ok = ok && static_cast<bool>(f >> v);
    } else if (kind == "ellipse") {
      for (int i = 0; i < 5; ++i) ok = ok && static_cast<bool>(f >> s.a[i]);
      scene.shapes.push_back(s);
    } else if (kind == "limb" || kind == "pair") {
      for (int i = 0; i < 7; ++i) ok = ok && static_cast<bool>(f >> s.a[i]);
      s.kind = "limb";
      scene.shapes.push_back(s);
      if (kind == "pair") {
        s.a[0] = 160 - s.a[0];
        s.a[3] = 160 - s.a[3];
        scene.shapes.push_back(s);
      }
    } else if (kind == "letters") {
      f >> s.word;
      for (int i = 0; i < 5; ++i) ok = ok && static_cast<bool>(f >> s.a[i]);
      scene.shapes.push_back(s);
    } else {
      ok = false;
    }
    if (!ok) return Fail(path + ": bad line: " + line);
  }
  return true;
}

// Two tones per surface: its level where it faces the light, the shadow share of it elsewhere.
double Lit(const Scene& scene, double level, double nx, double ny, double nz) {
  const double d = nx * scene.light[0] + ny * scene.light[1] + nz * scene.light[2];
  return d >= scene.terminator ? level : level * scene.shadow;
}

bool Ellipse(const Scene& scene, const Shape& s, double x, double y, double& value) {
  const double nx = (x - s.a[0]) / s.a[2];
  const double ny = (y - s.a[1]) / s.a[3];
  const double d2 = nx * nx + ny * ny;
  if (d2 > 1) return false;
  value = Lit(scene, s.a[4], nx, ny, std::sqrt(1 - d2));
  return true;
}

bool Limb(const Scene& scene, const Shape& s, double x, double y, double& value) {
  const double dx = s.a[3] - s.a[0], dy = s.a[4] - s.a[1];
  double t = ((x - s.a[0]) * dx + (y - s.a[1]) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  const double qx = s.a[0] + t * dx, qy = s.a[1] + t * dy;
  const double r = s.a[2] + t * (s.a[5] - s.a[2]);
  const double ox = (x - qx) / r, oy = (y - qy) / r;
  const double d2 = ox * ox + oy * oy;
  if (d2 > 1) return false;
  value = Lit(scene, s.a[6], ox, oy, std::sqrt(1 - d2));
  return true;
}

// Letters bent along the circle of the given radius round (cx, cy), upright with their tops
// outwards, reading upwards on the left; the right side is the left turned half round the
// centre, so it reads downwards and still the right way round.
bool Letters(const Shape& s, double x, double y, double& value) {
  const double cx = s.a[0], cy = s.a[1], radius = s.a[2], scale = s.a[3];
  if (x > cx) x = 2 * cx - x, y = 2 * cy - y;
  const double r = std::hypot(x - cx, y - cy);
  double theta = std::atan2(y - cy, x - cx);
  if (theta < 0) theta += 2 * pi;
  const double cell = 8 * scale;
  const double along = (theta - pi) * radius + cell * static_cast<double>(s.word.size()) / 2;
  if (along < 0 || along >= cell * static_cast<double>(s.word.size())) return false;
  const int index = static_cast<int>(along / cell);
  const double gx = (along - index * cell) / scale + 0.5;  // glyph columns 0..6 centred in the cell
  const double gy = (radius - r) / scale + 7;             // capitals' rows 2..11 centred on the arc
  if (gx < 0 || gx >= 8 || gy < 0 || gy >= 16) return false;
  const int code = static_cast<unsigned char>(s.word[static_cast<size_t>(index)]);
  const uint8_t bits = font[(code - 32) * 16 + static_cast<int>(gy)];
  if (!(bits & (0x80 >> static_cast<int>(gx)))) return false;
  value = s.a[4];
  return true;
}

double Sample(const Scene& scene, double x, double y) {
  double value = 0;
  const double hx = (x - scene.halo[0]) / scene.halo[2], hy = (y - scene.halo[1]) / scene.halo[3];
  const double h2 = hx * hx + hy * hy;
  if (h2 < 1) value = scene.halo[4];
  for (const Shape& s : scene.shapes) {
    double v = 0;
    const bool hit = s.kind == "ellipse" ? Ellipse(scene, s, x, y, v)
                     : s.kind == "limb"  ? Limb(scene, s, x, y, v)
                                         : Letters(s, x, y, v);
    if (hit) value = v;
  }
  return value;
}

std::vector<uint8_t> Draw(const Scene& scene) {
  std::vector<uint8_t> image(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const long v = std::lround(Sample(scene, x + 0.5, y + 0.5));
      image[y * width + x] = static_cast<uint8_t>(std::clamp(v, 0L, 63L));
    }
  return image;
}

int RunLength(const std::vector<uint8_t>& image, size_t at) {
  size_t n = 1;
  while (at + n < image.size() && n < 255 && image[at + n] == image[at]) ++n;
  return static_cast<int>(n);
}

// Runs of 2..255 become run packets (count, value); everything else goes into literal packets
// (0, count 1..255, values).
std::vector<uint8_t> Pack(const std::vector<uint8_t>& image, int& runs, int& literals) {
  std::vector<uint8_t> out;
  size_t at = 0;
  runs = literals = 0;
  while (at < image.size()) {
    const int n = RunLength(image, at);
    if (n >= 2) {
      out.push_back(static_cast<uint8_t>(n));
      out.push_back(image[at]);
      at += static_cast<size_t>(n);
      ++runs;
      continue;
    }
    size_t end = at + 1;
    while (end < image.size() && end - at < 255 && RunLength(image, end) < 2) ++end;
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(end - at));
    out.insert(out.end(), image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(end));
    at = end;
    ++literals;
  }
  return out;
}

bool Unpacks(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> back;
  size_t read = 0;
  while (read < packed.size() - 1) {
    const uint8_t n = packed[read];
    if (n != 0) {
      back.insert(back.end(), n, packed[read + 1]);
      read += 2;
    } else {
      const size_t m = packed[read + 1];
      back.insert(back.end(), packed.begin() + static_cast<long>(read + 2),
                  packed.begin() + static_cast<long>(read + 2 + m));
      read += 2 + m;
    }
  }
  return read == packed.size() && back == image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    Fail("usage: picture SHAPES FONT OUTPUT.CPP OUTPUT.PGM");
    return 1;
  }
  Scene scene;
  std::string error;
  if (!ReadScene(argv[1], scene)) return 1;
  if (!ReadFontFile(argv[2], font, error)) {
    Fail(error);
    return 1;
  }
  const std::vector<uint8_t> image = Draw(scene);
  int runs = 0, literals = 0;
  const std::vector<uint8_t> packed = Pack(image, runs, literals);
  if (!Unpacks(packed, image)) {
    Fail("packed stream does not unpack to the picture");
    return 1;
  }

  std::ostringstream out;
  out << "// Generated by tools/picture from data/picture.txt and data/font8x16.txt. Do not edit.\n"
      << "// " << runs << " run packets, " << literals << " literal packets.\n"
      << "// The packets are stored in two byte columns (see platform/packed_table.h): the page\n"
      << "// compresses them better so.\n"
      << "#include \"effects2d/effects2d.h\"\n#include \"platform/packed_table.h\"\n\n";
  const PackedSum sum = WritePacked(
      out, {"uint8_t", "pictureData", "[" + std::to_string(packed.size()) + "]", "const uint8_t* const pictureData"},
      packed, packed.size() % 2 == 0 ? 2 : 1, false);
  out << "const uint32_t pictureDataLength = sizeof pictureDataPlain;\n\n";
  WriteSums(out, "picturePackedSums", {sum});
  std::ofstream cpp(argv[3]);
  cpp << out.str();
  std::ofstream pgm(argv[4], std::ios::binary);
  pgm << "P5\n" << width << " " << height << "\n63\n";
  pgm.write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
  if (!cpp || !pgm) {
    Fail("cannot write the outputs");
    return 1;
  }
  return 0;
}
