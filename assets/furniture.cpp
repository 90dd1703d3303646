/*
 * Gathers the pieces of four registrars into one map, then draws each catalogue kind, switchable
 * ones twice, and stores the PNG data in out under its path. A catalogue kind with no piece ends
 * the process with status 1. Each drawing is dropped to the bottom row before it is encoded.
 */
#include "assets/furniture.h"

#include "model/catalog.h"

#include <cstdio>
#include <cstdlib>

namespace vl::art {

void panel(Canvas& c, int x, int y, int w, int h, Rgb fill) {
  c.rect(x, y, w, h, fill);
  if (h > 2) {
    c.rect(x, y, w, 1, lit(fill));
    c.rect(x, y + h - 1, w, 1, shade(fill));
  }
}

namespace {

// Moves the drawing down until it stands on the bottom row.
void standOnBottom(Canvas& c) {
  int lowest = -1;
  for (int y = c.height() - 1; y >= 0 && lowest < 0; --y)
    for (int x = 0; x < c.width(); ++x)
      if (c.opaque(x, y)) {
        lowest = y;
        break;
      }
  // A blank canvas leaves lowest at -1 and is returned untouched. With height 38 and lowest 35,
  // drop is 2.
  const int drop = c.height() - 1 - lowest;
  if (lowest < 0 || drop == 0) return;
  Canvas moved(c.width(), c.height());
  moved.stamp(c, 0, drop);
  c = moved;
}

} // namespace

void drawFurniture(Files& out) {
  Pieces pieces;
  addIndoorPieces(pieces);
  addKitchenPieces(pieces);
  addDecorPieces(pieces);
  addOutdoorPieces(pieces);
  for (const FurnitureDef& d : kFurniture()) {
    const std::string kind(d.kind);
    const auto it = pieces.find(kind);
    if (it == pieces.end()) {
      std::fprintf(stderr, "velmora_art: no picture for the furniture kind %s\n", kind.c_str());
      std::exit(1);
    }
    const int w = d.w * 16, h = std::max(it->second.height, d.h * 16);
    for (int lit = 0; lit < (d.switchable ? 2 : 1); ++lit) {
      Canvas c(w, h);
      it->second.draw(c, lit == 1);
      standOnBottom(c);
      out["furniture/" + kind + (lit ? "_on" : "") + ".png"] = c.png();
    }
  }
}

} // namespace vl::art
