/*
 * Turns an orientation quaternion and an eye position into view matrices, frustum planes and
 * screen mappings. Setters change the orientation, eye or projection and mark the view stale;
 * UpdateViewMatrix then rebuilds the view, its inverse and the planes together, and the vector,
 * visibility and mapping queries call it first. The planes are cut from projection x view, so a
 * projection change marks the view stale too. Apply and RestoreScreenProjection bracket world
 * drawing and must be called in pairs.
 */
#include "stage/StageCamera.h"

#include <cmath>
#include <cstring>

#include <atomic>

#include "core/InputState.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {

const float kHalfPi = 1.5707963f;

// A zero vector stays zero instead of becoming NaN.
void Normalize(float v[3]) {
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Set with exchange, so the message is logged one time even when several threads ask at once.
std::atomic<bool> s_graphicsReported{false};

// The graphics service, or null (reported once) while there is none.
vq_graphics_api_t* Graphics() {
    if (vq && vq->graphics && vq->graphics->PushViewTransform) return vq->graphics;
    if (!s_graphicsReported.exchange(true)) VQ_Log(1, "StageCamera: no graphics service; the camera is not applied.");
    return nullptr;
}

// The array out must not be v itself, since v is read again for each row.
void Transform4(const float m[16], const float v[4], float out[4]) {
    for (int r = 0; r < 4; ++r)
        out[r] = m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2] + m[r * 4 + 3] * v[3];
}

}  // namespace

StageCamera::StageCamera() : StageObject(STAGE_OBJECT_CAMERA) { ResetCamera(); }

void StageCamera::Reset() {
    StageObject::Reset();
    ResetCamera();
}

// Gives 0 x 0 while there is no current program; callers that divide by the size guard against
// that.
void StageCamera::ScreenSize(float* width, float* height) const {
    vq_program_t* program = VQI_GetCurrentProgram();
    *width = program ? (float)program->width : 0.0f;
    *height = program ? (float)program->height : 0.0f;
}

// The default view sits 1000 units from the plane z = 0 and looks along +z, because the identity
// quaternion leaves the camera axes on the world axes. Up is -y, since y runs down the screen.
void StageCamera::ResetCamera() {
    orientation[0] = 1.0f;
    orientation[1] = orientation[2] = orientation[3] = 0.0f;
    eye[0] = eye[1] = 0.0f;
    eye[2] = -1000.0f;
    up[0] = 0.0f;
    up[1] = -1.0f;
    up[2] = 0.0f;
    target[0] = target[1] = 0.0f;
    target[2] = -1000.0f;
    near_distance = 1.0f;
    far_distance = 150000.0f;
    field_of_view = 1.0471976f;
    float width, height;
    ScreenSize(&width, &height);
    aspect = height != 0.0f ? width / height : 1.0f;
    // With the view stale, the identity matrices and zero planes below are just fill until the
    // first query rebuilds them.
    view_valid = false;
    IdentityMatrix4x4(view);
    IdentityMatrix4x4(inverse_view);
    memset(planes, 0, sizeof planes);
    BuildProjection(0.0f);
}

void StageCamera::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other->kind != STAGE_OBJECT_CAMERA || other == this) return;
    const StageCamera* camera = static_cast<const StageCamera*>(other);
    memcpy(orientation, camera->orientation, sizeof orientation);
    memcpy(eye, camera->eye, sizeof eye);
    near_distance = camera->near_distance;
    far_distance = camera->far_distance;
    field_of_view = camera->field_of_view;
    aspect = camera->aspect;
    // The projection is taken over as it stands, with any offset built into it; the view, its
    // inverse and the planes are rebuilt from the copied state.
    memcpy(projection, camera->projection, sizeof projection);
    MarkView();
}

// A point at camera depth z gets w = z and depth (f + offset) * (1 - (n + offset) / z) / (f - n),
// so with offset 0 the near distance maps to 0 and the far distance to 1. The y scale is negative
// because clip y runs up. Near and far must differ and aspect must not be 0.
void StageCamera::BuildProjection(float offset) {
    float t = tanf(field_of_view / 2.0f);
    float n = near_distance, f = far_distance;
    memset(projection, 0, sizeof projection);
    projection[0] = 1.0f / t / aspect;
    projection[5] = -1.0f / t;
    projection[10] = (f + offset) / (f - n);
    projection[11] = -(n + offset) * (f + offset) / (f - n);
    projection[14] = 1.0f;
}

void StageCamera::SetPerspective(float nearDistance, float farDistance, float fov, float aspectRatio) {
    near_distance = nearDistance;
    far_distance = farDistance;
    field_of_view = fov;
    aspect = aspectRatio;
    BuildProjection(0.0f);
    // The frustum comes from projection x view.
    MarkView();
}

// The offset applies to the stored distances, not to the previous projection, so offsets do not
// add up and a call with 0 restores the plain projection.
void StageCamera::UpdateProjection(float offset) {
    BuildProjection(offset);
    MarkView();
}

void StageCamera::SetPosition(const float eyePosition[3]) {
    memcpy(eye, eyePosition, sizeof eye);
    MarkView();
    // Rebuilt at once, so that code reading inverse_view directly, as UpdateFreeCamera does, finds
    // it current.
    UpdateViewMatrix();
}

// The angles are in radians, halved for the quaternion and negated because it turns world axes
// into camera axes. Alone, a turns about y, b about x and c about z. For example a = pi/2 gives w
// = 0.707 and y = -0.707, and the forward vector becomes (1, 0, 0).
void StageCamera::SetRotation(float a, float b, float c) {
    float p = -a / 2.0f, q = -b / 2.0f, r = -c / 2.0f;
    float sp = sinf(p), cp = cosf(p), sq = sinf(q), cq = cosf(q), sr = sinf(r), cr = cosf(r);
    orientation[0] = cr * cq * cp + sr * sq * sp;
    orientation[1] = cr * sq * cp - sr * cq * sp;
    orientation[2] = cr * cq * sp - sr * sq * cp;
    orientation[3] = cr * sq * sp + sr * cq * cp;
    MarkView();
    UpdateViewMatrix();
}

void StageCamera::LookAt(const float eyePosition[3], const float targetPosition[3], const float upVector[3]) {
    memcpy(eye, eyePosition, sizeof eye);
    memcpy(target, targetPosition, sizeof target);
    memcpy(up, upVector, sizeof up);
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalize(f);
    float u[3] = {up[0], up[1], up[2]};
    Normalize(u);
    // The cross product below vanishes when up and forward coincide, so up is then tilted towards
    // -y: with both at (0, 0, 1) it becomes (0, -0.447, 0.894) and s comes out as (-1, 0, 0).
    float d[3] = {u[0] - f[0], u[1] - f[1], u[2] - f[2]};
    if (sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < 0.0001f) {
        u[1] -= 0.5f;
        Normalize(u);
    }
    float s[3];
    Cross(u, f, s);
    Normalize(s);
    float sf[3];
    Cross(s, f, sf);
    // The world-to-camera rotation: its rows are the camera's axes -s, s x f and f.
    float m[3][3] = {{-s[0], -s[1], -s[2]}, {sf[0], sf[1], sf[2]}, {f[0], f[1], f[2]}};
    // Converts the rotation to a quaternion, starting from a component large enough to divide by.
    // A trace of 0 or more means w is at least 0.5; an unturned camera has trace 3 and w = 1.
    // Otherwise the largest diagonal element picks x, y or z, and k is four times that component.
    float trace = m[0][0] + m[1][1] + m[2][2];
    float w, x, y, z;
    if (trace >= 0.0f) {
        w = sqrtf(1.0f + trace) / 2.0f;
        x = (m[2][1] - m[1][2]) / (4.0f * w);
        y = (m[0][2] - m[2][0]) / (4.0f * w);
        z = (m[1][0] - m[0][1]) / (4.0f * w);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float k = sqrtf(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        w = (m[2][1] - m[1][2]) / k;
        x = k / 4.0f;
        y = (m[0][1] + m[1][0]) / k;
        z = (m[0][2] + m[2][0]) / k;
    } else if (m[1][1] > m[2][2]) {
        float k = sqrtf(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        w = (m[0][2] - m[2][0]) / k;
        x = (m[0][1] + m[1][0]) / k;
        y = k / 4.0f;
        z = (m[1][2] + m[2][1]) / k;
    } else {
        float k = sqrtf(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        w = (m[1][0] - m[0][1]) / k;
        x = (m[0][2] + m[2][0]) / k;
        y = (m[1][2] + m[2][1]) / k;
        z = k / 4.0f;
    }
    orientation[0] = w;
    orientation[1] = x;
    orientation[2] = y;
    orientation[3] = z;
    MarkView();
    UpdateViewMatrix();
}

// The step follows the current orientation, and a negative distance moves back. The matrices show
// the old eye until the next query.
void StageCamera::MoveForward(float distance) {
    float f[3];
    GetForwardVector(f);
    for (int i = 0; i < 3; ++i) eye[i] += f[i] * distance;
    MarkView();
}

const float* StageCamera::UpdateViewMatrix() {
    if (view_valid) return view;
    float w = orientation[0], x = orientation[1], y = orientation[2], z = orientation[3];
    // This expansion presumes a quaternion of unit length; any other would scale or skew the axes.
    float r[3][3] = {{1 - 2 * y * y - 2 * z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)},
                     {2 * (x * y + w * z), 1 - 2 * x * x - 2 * z * z, 2 * (y * z - w * x)},
                     {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * x * x - 2 * y * y}};
    for (int i = 0; i < 3; ++i) {
        view[i * 4] = r[i][0];
        view[i * 4 + 1] = r[i][1];
        view[i * 4 + 2] = r[i][2];
        // The eye must land on the origin of camera space, so the turned eye is negated: the
        // default eye z of -1000 gives +1000 here, and the plane z = 0 lies at depth 1000.
        view[i * 4 + 3] = -(r[i][0] * eye[0] + r[i][1] * eye[1] + r[i][2] * eye[2]);
    }
    view[12] = view[13] = view[14] = 0.0f;
    view[15] = 1.0f;
    memcpy(inverse_view, view, sizeof view);
    InvertMatrix4x4(inverse_view);
    view_valid = true;

    float m[16];
    MultiplyMatrix4x4(projection, view, m);
    const float* m0 = m;
    const float* m1 = m + 4;
    const float* m2 = m + 8;
    const float* m3 = m + 12;
    // A visible point has clip coordinates with w + x >= 0, w - x >= 0 and so on. Each coordinate
    // is a matrix row times the point, so adding or subtracting rows gives planes whose positive
    // side is inside: left, right, top, bottom, then two for depth.
    for (int i = 0; i < 4; ++i) {
        planes[0][i] = m3[i] + m0[i];
        planes[1][i] = m3[i] - m0[i];
        planes[2][i] = m3[i] - m1[i];
        planes[3][i] = m3[i] + m1[i];
        planes[4][i] = m3[i] + m2[i];
        planes[5][i] = m3[i] - m2[i];
    }
    for (auto& plane : planes) {
        // Unit normals turn a plane value into a distance in world units, which the sphere tests
        // compare with a radius.
        float length = sqrtf(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length >= 1e-6f) {
            for (float& v : plane) v /= length;
        }
    }
    return view;
}

void StageCamera::GetRightVector(float out[3]) {
    UpdateViewMatrix();
    out[0] = inverse_view[0];
    out[1] = inverse_view[4];
    out[2] = inverse_view[8];
}

// The second column of the inverse view is the camera's down axis, hence the minus signs.
void StageCamera::GetUpVector(float out[3]) {
    UpdateViewMatrix();
    out[0] = -inverse_view[1];
    out[1] = -inverse_view[5];
    out[2] = -inverse_view[9];
}

void StageCamera::GetForwardVector(float out[3]) {
    UpdateViewMatrix();
    out[0] = inverse_view[2];
    out[1] = inverse_view[6];
    out[2] = inverse_view[10];
}

bool StageCamera::IsPointInView(const float p[3]) { return IsSphereInView(p, 0.0f); }

// Rejects a sphere that lies wholly behind one plane. One just outside a corner of the frustum can
// still pass, so the test may keep too much.
bool StageCamera::IsSphereInView(const float c[3], float radius) {
    UpdateViewMatrix();
    for (const auto& plane : planes) {
        if (plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] < -radius) return false;
    }
    return true;
}

bool StageCamera::IsSphereFullyInView(const float c[3], float radius) {
    UpdateViewMatrix();
    for (const auto& plane : planes) {
        if (plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] < radius) return false;
    }
    return true;
}

void StageCamera::WorldToScreen(const float point[3], float out[3]) {
    UpdateViewMatrix();
    float m[16];
    MultiplyMatrix4x4(projection, view, m);
    float v[4] = {point[0], point[1], point[2], 1.0f}, r[4];
    Transform4(m, v, r);
    float width, height;
    ScreenSize(&width, &height);
    // A w of 0 is replaced by 1 to avoid the division. On a screen 1280 wide, x / w = 0.5 lands at
    // 0.75 * 1280 = 960.
    float w = r[3] != 0.0f ? r[3] : 1.0f;
    out[0] = (r[0] / w * 0.5f + 0.5f) * width;
    out[1] = (0.5f - r[1] / w * 0.5f) * height;
    out[2] = r[2];
}

// The result is a point, not a direction: subtract the eye to get the ray, as
// Stage_VisibleCellRange does. Depth -1 lies nearer than the near plane; with near 1 and far
// 150000 it is about 0.5 from the eye along the view axis.
void StageCamera::ScreenToRay(const float screen[2], float out[3]) {
    UpdateViewMatrix();
    float m[16];
    MultiplyMatrix4x4(projection, view, m);
    InvertMatrix4x4(m);
    float width, height;
    ScreenSize(&width, &height);
    if (width <= 0.0f) width = 1.0f;
    if (height <= 0.0f) height = 1.0f;
    float v[4] = {2.0f * screen[0] / width - 1.0f, 1.0f - 2.0f * screen[1] / height, -1.0f, 1.0f}, r[4];
    Transform4(m, v, r);
    float w = r[3] != 0.0f ? r[3] : 1.0f;
    out[0] = r[0] / w;
    out[1] = r[1] / w;
    out[2] = r[2] / w;
}

void StageCamera::ScreenDirectionToWorld(float dx, float dy, float out[2]) {
    // Where a short step right from the middle of the view lands on the ground gives the turn
    // between screen and world axes. Without a stage both points are the origin: D stays 0.
    float width, height;
    ScreenSize(&width, &height);
    float middle[2] = {width * 0.5f, height * 0.5f}, right[2] = {width * 0.5f + 3.0f, height * 0.5f};
    float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
    if (Stage* stage = Stage::Get()) {
        stage->ScreenToWorldAtHeight(middle, 0.0f, a);
        stage->ScreenToWorldAtHeight(right, 0.0f, b);
    }
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    Normalize(d);
    // A step landing along +x gives theta = 0 and (dx, dy) passes unchanged; one along +y gives
    // -pi/2 and turns (1, 0) into (0, 1).
    float theta = atan2f(d[0], d[1]) - kHalfPi;
    float s = sinf(theta), c = cosf(theta);
    out[0] = s * dy + c * dx;
    out[1] = c * dy - s * dx;
}

void StageCamera::UpdateFreeCamera(float dt) {
    float step = (VQ_GetKeyState(16) & VQ_KEY_STATE_DOWN ? 200.0f : 1000.0f) * dt;
    const char* top = ScreenManager::PeekScreenName(0);
    if (top && strcmp(top, "Stage") == 0) {
        float width, height;
        ScreenSize(&width, &height);
        if (width > 0.0f && height > 0.0f) {
            vq_float2_t pointer = VQ_GetPointerPosition(0);
            // The pointer's offset from the middle, -1 to 1, serves as a half angle, so a screen
            // edge turns the view by 2 radians and the middle gives the identity. The products
            // below form a unit quaternion.
            float g = pointer.y * 2.0f / height - 1.0f;
            float h = 1.0f - pointer.x * 2.0f / width;
            orientation[0] = cosf(g) * cosf(h);
            orientation[1] = sinf(g) * cosf(h);
            orientation[2] = cosf(g) * sinf(h);
            orientation[3] = -sinf(g) * sinf(h);
            MarkView();
            UpdateViewMatrix();
        }
    }
    // The axes as the inverse view stands: the moves below change the eye, not the turn.
    const float right[3] = {inverse_view[0], inverse_view[4], inverse_view[8]};
    const float forward[3] = {inverse_view[2], inverse_view[6], inverse_view[10]};
    auto down = [](int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; };
    auto move = [this](const float axis[3], float distance) {
        for (int i = 0; i < 3; ++i) eye[i] += axis[i] * distance;
        MarkView();
    };
    // Two keys for the same direction move once, and opposite directions cancel out.
    if (down(65) || down(37)) move(right, -step);
    if (down(68) || down(39)) move(right, step);
    if (down(87) || down(38)) move(forward, step);
    if (down(83) || down(40)) move(forward, -step);
}

void StageCamera::Apply() {
    vq_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    graphics->PushProjectionTransform(projection);
    graphics->PushViewTransform(UpdateViewMatrix());
}

// Pops in the reverse order of Apply, behind the same service test, so without a service neither
// of them touches the stacks.
void StageCamera::RestoreScreenProjection() {
    vq_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    graphics->PopViewTransform();
    graphics->PopProjectionTransform();
}
