#pragma once
// The whole math library.

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Curve.h"
#include "platform/math/Mat4.h"
#include "platform/math/Noise.h"
#include "platform/math/Quat.h"
#include "platform/math/Random.h"
#include "platform/math/Ray.h"
#include "platform/math/Scalar.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/math/Vec4.h"
