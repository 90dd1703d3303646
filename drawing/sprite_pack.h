#pragma once
// The sprite pack, the character parts and the sprite primitive belong to
// the world view's declaration.

#include "drawing/world_view.h"
