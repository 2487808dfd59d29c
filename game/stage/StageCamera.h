#pragma once
// The perspective camera a stage is seen through: an orientation quaternion and an eye position
// give the view matrices and six frustum planes; the projection maps camera depth near..far to
// 0..1. Matrices are row after row and act on column vectors. Camera axes: x right, y down the
// screen, z into the screen. The same class is the placed CAMERA object kind.
#include "stage/StageObject.h"

class StageCamera : public StageObject {
public:
    StageCamera();
    void Reset() override;
    void CopyFrom(const StageObject* other) override;

    void SetPerspective(float nearDistance, float farDistance, float fov, float aspectRatio);
    // Both clip distances moved by offset; the depth range keeps its length.
    void UpdateProjection(float offset);
    void SetPosition(const float eyePosition[3]);
    void SetRotation(float a, float b, float c);
    void LookAt(const float eyePosition[3], const float targetPosition[3], const float upVector[3]);
    void MoveForward(float distance);
    // Rebuilds view, inverse view and frustum when the view changed.
    const float* UpdateViewMatrix();

    const float* GetPosition() const { return eye; }
    void GetRightVector(float out[3]);
    void GetUpVector(float out[3]);
    void GetForwardVector(float out[3]);
    const float* GetProjectionMatrix() const { return projection; }
    // Pushes the projection and then the view on the graphics service before world drawing;
    // RestoreScreenProjection pops both afterwards.
    void Apply();
    void RestoreScreenProjection();

    bool IsPointInView(const float point[3]);
    // Touching the frustum counts as in view.
    bool IsSphereInView(const float centre[3], float radius);
    bool IsSphereFullyInView(const float centre[3], float radius);
    // Screen pixels from the top left and the depth value before division.
    void WorldToScreen(const float point[3], float out[3]);
    // A world point under the screen point.
    void ScreenToRay(const float screen[2], float out[3]);
    // A screen-space direction (dx, dy) turned into the ground-plane direction it points along,
    // as the stage's view maps the middle of the screen onto the ground (player controls).
    void ScreenDirectionToWorld(float dx, float dy, float out[2]);
    // Developer free-fly movement for dt seconds: the pointer turns the view while the "Stage"
    // screen is on top; A/D or left/right slide, W/S or up/down move along the view (shift slows).
    void UpdateFreeCamera(float dt);

    // Camera state; defaults in Reset.
    float orientation[4];  // w, x, y, z
    float eye[3];
    float up[3];
    float target[3];
    float near_distance;
    float far_distance;
    float field_of_view;
    float aspect;
    bool view_valid;
    float view[16];
    float inverse_view[16];
    float projection[16];
    float planes[6][4];

private:
    void ResetCamera();
    void BuildProjection(float offset);
    void MarkView() { view_valid = false; }
    void ScreenSize(float* width, float* height) const;
};
