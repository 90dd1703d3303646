// velmora_art DIR: draws the program's pictures into DIR (the assets folder
// beside the executable): the tile strip, furniture, pets, walk sheets,
// character parts and the window icon. No clock, font or locale is read and
// every seed is fixed, so two runs write the same bytes.

#include "assets/art.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Replaces the file only when its bytes change, through a ".tmp" file, so a
// reader never sees half a picture and an unchanged build leaves files alone.
bool writeFile(const fs::path& path, const std::string& bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return true;
    }
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    out.close();
    if (!out) return false;
  }
  fs::rename(tmp, path, ec);
  return !ec;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora_art ASSETS_DIR\n");
    return 2;
  }
  vl::art::Files files;
  vl::art::drawTiles(files);
  vl::art::drawFurniture(files);
  vl::art::drawPets(files);
  vl::art::drawCharacters(files);
  vl::art::drawIcon(files);
  const fs::path dir = argv[1];
  for (const auto& [name, bytes] : files) {
    if (bytes.empty() || !writeFile(dir / name, bytes)) {
      std::fprintf(stderr, "velmora_art: cannot write %s\n", (dir / name).string().c_str());
      return 1;
    }
  }
  return 0;
}
