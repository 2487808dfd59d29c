#pragma once
// A line between two 2D points drawn with a three-part bitmap: a start cap, a stretched middle
// and an end cap, each the given fraction of the bitmap's width. The minimap outlines and the
// metagame's connector lines use it.
struct vq_bitmap_t;

// width: the width factor (1 = the bitmap's height across the line). With extend the caps lie
// outside the segment; without, inside it (a segment shorter than both caps overlaps them).
void DrawTripatchLine(vq_bitmap_t* bitmap, const float from[2], const float to[2], float width, bool extend,
                      float startCap, float endCap);
