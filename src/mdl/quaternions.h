#pragma once
// The system's three quaternion operations. Quaternions are (x, y, z, w) and
// are never normalised: every operation takes them as they come.

#include "mdl/bones.h"

#include <array>

namespace korvel::mdl {

using Mat3 = std::array<std::array<double, 3>, 3>;  // rows; acts on column vectors

// The Hamilton product a·b: b is applied first, then a.
[[nodiscard]] Quat qmul(const Quat& a, const Quat& b);
// v rotated by q (a true rotation only when q has unit length).
[[nodiscard]] Vec3 qrotate(const Quat& q, const Vec3& v);
[[nodiscard]] Mat3 quat_to_rotmat(const Quat& q);

// A model-space pose and the composition of a child's local pose onto its
// parent's: position = parent position + rotate(parent orientation, local
// position); orientation = parent orientation · local orientation.
struct Pose {
    Vec3 position{0.0, 0.0, 0.0};
    Quat orientation{0.0, 0.0, 0.0, 1.0};
};
[[nodiscard]] Pose compose(const Pose& parent, const Vec3& local_position, const Quat& local_orientation);

}  // namespace korvel::mdl
