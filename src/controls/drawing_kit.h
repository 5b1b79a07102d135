#pragma once
// Everything the owner-drawn controls share for painting.
#include "controls/buffered_dc.h"
#include "controls/color_math.h"
#include "controls/gdi_selectors.h"
#include "controls/gradient_fill.h"
#include "controls/os_version.h"
#include "controls/screen_capture.h"
#include "controls/system_colors.h"
#include "controls/ui_fonts.h"
