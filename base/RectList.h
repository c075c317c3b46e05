#pragma once

#include <vector>

#include "base/Geometry.h"

// Rectangle arithmetic for regions kept as lists of disjoint rectangles.
std::vector<TRect> SubtractRect(const TRect& a, const TRect& b);
std::vector<TRect> SubtractRects(const std::vector<TRect>& a, const std::vector<TRect>& b);
