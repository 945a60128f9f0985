/*
 * Multiplies quaternions, applies them to vectors and turns them into matrices, using plain
 * arithmetic with no normalising step; compose builds on qmul and qrotate to place a child in its
 * parent's space.
 */
#include "mdl/quaternions.h"

namespace korvel::mdl {

Quat qmul(const Quat& a, const Quat& b) {
    const auto [ax, ay, az, aw] = a;
    const auto [bx, by, bz, bw] = b;
    return {
        aw * bx + ax * bw + ay * bz - az * by,
        aw * by - ax * bz + ay * bw + az * bx,
        aw * bz + ax * by - ay * bx + az * bw,
        aw * bw - ax * bx - ay * by - az * bz,
    };
}

// Computes v + w·t + q×t with t = 2(q×v), which avoids two full quaternion products. For q = (0,
// 0, √½, √½) and v = (1, 0, 0), t is (0, √2, 0) and the result (0, 1, 0).
Vec3 qrotate(const Quat& q, const Vec3& v) {
    const auto [qx, qy, qz, qw] = q;
    const auto [vx, vy, vz] = v;
    const double tx = 2.0 * (qy * vz - qz * vy);
    const double ty = 2.0 * (qz * vx - qx * vz);
    const double tz = 2.0 * (qx * vy - qy * vx);
    const double cx = qy * tz - qz * ty;
    const double cy = qz * tx - qx * tz;
    const double cz = qx * ty - qy * tx;
    return {vx + qw * tx + cx, vy + qw * ty + cy, vz + qw * tz + cz};
}

Mat3 quat_to_rotmat(const Quat& q) {
    const auto [x, y, z, w] = q;
    return {{
        {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - z * w), 2.0 * (x * z + y * w)},
        {2.0 * (x * y + z * w), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w)},
        {2.0 * (x * z - y * w), 2.0 * (y * z + x * w), 1.0 - 2.0 * (x * x + y * y)},
    }};
}

// The parent's orientation must be the left factor, so that the local rotation applies first.
Pose compose(const Pose& parent, const Vec3& local_position, const Quat& local_orientation) {
    const Vec3 offset = qrotate(parent.orientation, local_position);
    return {
        {parent.position[0] + offset[0], parent.position[1] + offset[1], parent.position[2] + offset[2]},
        qmul(parent.orientation, local_orientation),
    };
}

}  // namespace korvel::mdl
