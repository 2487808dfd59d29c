// The bitmap, font and text operations of the graphics service, gathered for the table.
#pragma once

#include <stdint.h>

#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/Text.h"
