// Skeletal animations and their two file forms (the ".anim" container and the XML database).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/ContainerFile.h"
#include "filesystem/FileSystemService.h"
#include "render/SegmentReader.h"
#include "render/Skeleton.h"
#include "render/SkeletonMath.h"

// Until frames are loaded FindFrames returns false, so these defaults do not move a pose.
SkeletonAnimation::SkeletonAnimation() : duration(1.0f), frames_per_second(30.0f), bound_skeleton(nullptr) {}

// The caller owns the result and frees it with Destroy. The name stays as requested, while the
// file opened is the container form: "walk.xml" is read from "walk.anim".
SkeletonAnimation* SkeletonAnimation::LoadFromFile(const char* requested) {
    SkeletonAnimation* animation = new SkeletonAnimation();
    animation->name = requested;
    nString file(requested);
    file.Replace(".xml", ".anim");
    const char* text = file.Get();
    const char* dot = strrchr(text, '.');
    // A last dot followed by a slash belongs to a directory, so "a.b/walk" counts as having no
    // extension.
    if (dot && !strchr(dot, '/') && strcmp(dot + 1, "anim") == 0) {
        animation->LoadFromContainer(text);
    } else {
        VQ_Popup(1, "Unknown animation format in file '%s'.", animation->name.Get());
    }
    return animation;
}

void SkeletonAnimation::Destroy(SkeletonAnimation* animation) { delete animation; }

// Picks two neighbouring frames and the position between them. Looping with 30 frames at 30 per
// second and a time of 1.25 gives frame 37 % 30 = 7, next frame 8, a local time of 0.25 and a
// fraction of 7.5 - 7 = 0.5.
bool SkeletonAnimation::FindFrames(int mode, float time, AnimationFrameSpan* span) const {
    const int n = (int)frames.size();
    if (n == 0) return false;
    const float fps = frames_per_second;
    float local = time;
    int a, b;
    if (mode == 0) {
        local = duration > 0.0f ? fmodf(time, duration) : 0.0f;
        a = SkeletonMath_SaturateToInt((double)fps * (double)time) % n;
        // A C++ remainder is negative for negative times, so n is added to get a valid index: -3
        // of 30 becomes 27.
        if (a < 0) a += n;
        // The last frame leads back to frame 0, which closes the loop without a jump.
        b = (a + 1) % n;
    } else if (mode == 1) {
        a = SkeletonMath_SaturateToInt((double)fps * (double)time);
        // Past the end both a and b become the last frame. SampleKey then ignores the fraction,
        // and the final pose is held.
        a = a < 0 ? 0 : (a > n - 1 ? n - 1 : a);
        b = a + 1 > n - 1 ? n - 1 : a + 1;
        // Clamped like the frame index: a time before the start gives frame 0 with fraction 0
        // instead of reaching backwards.
        local = time < 0.0f ? 0.0f : fminf(duration, time);
    } else {
        // Frames outside the animation are the caller's to avoid; they are held to it here.
        a = SkeletonMath_SaturateToInt((double)fps * (double)time);
        a = a < 0 ? 0 : (a > n - 1 ? n - 1 : a);
        b = a + 1 > n - 1 ? n - 1 : a + 1;
    }
    span->a = a;
    span->b = b;
    span->fraction = fps * local - (float)a;
    return true;
}

// Names are looked up once per bone, and the keys are then rewritten by position rather than by
// their current bone value, so an animation can be bound again to another skeleton. Names that are
// not found become -1, which the pose skips. With nothing to bind, an earlier binding stays.
void SkeletonAnimation::BindToSkeleton(const Skeleton* skeleton) {
    if (!skeleton || skeleton->bones.empty() || bone_names.empty()) return;
    std::vector<int> map(bone_names.size());
    for (size_t j = 0; j < bone_names.size(); ++j)
        map[j] = bone_names[j].IsEmpty() ? -1 : skeleton->GetBoneIndex(bone_names[j].Get());
    for (AnimationFrame& frame : frames) {
        for (size_t j = 0; j < frame.size(); ++j) frame[j].bone = j < map.size() ? map[j] : -1;
    }
    bound_skeleton = skeleton;
}

namespace {

const char kCorrupted[] = "Animation '%s' frames are corrupted. Not loading.";

void IdentityKey(AnimationBoneKey* key, int bone) {
    key->bone = bone;
    SkeletonMath_IdentityKey(key->translation, key->rotation, &key->scale);
}

// The eight values of a key in file order: translation x, y, z, rotation w, x, y, z, scale.
float* KeyValue(AnimationBoneKey* key, int k) {
    // The same k is the flag bit in ReadKeys and the index into kKeys in LoadFromDatabase, so all
    // three orders have to change together.
    if (k < 3) return &key->translation[k];
    if (k < 7) return &key->rotation[k - 3];
    return &key->scale;
}

// A delta is taken against the bone before it in the same frame, not against the frame before, and
// the first bone starts from identity. Flags of 0x01 read a new x translation and copy the other
// seven values. Uncompressed keys have no flag byte and read all eight floats, 32 bytes.
bool ReadKeys(SegmentReader* in, bool delta, uint32_t bones, AnimationFrame* frame) {
    frame->resize(bones);
    AnimationBoneKey previous;
    IdentityKey(&previous, 0);
    for (uint32_t i = 0; i < bones; ++i) {
        AnimationBoneKey key = previous;
        key.bone = (int32_t)i;
        uint8_t flags = delta ? in->ReadU8() : 0xFF;
        for (int k = 0; k < 8; ++k) {
            if (flags & (1u << k)) *KeyValue(&key, k) = in->ReadF32();
        }
        // One test after the eight reads is enough, since a failed read shows in ok, and the key
        // is not stored before it passes.
        if (!in->ok) return false;
        (*frame)[i] = key;
        previous = key;
    }
    return true;
}

}  // namespace

bool SkeletonAnimation::LoadFromContainer(const char* path) {
    uint32_t start = VQ_GetTime();
    ContainerFile container;
    if (!path || !container.Read(path)) {
        // One report: the container's own (a truncated file), or what is wrong with the file.
        if (!path || !VQ_FileSystem_FileExists(path))
            VQ_Popup(1, "Animation file '%s' not found.", path ? path : "");
        else if (!container.ReportedFailure())
            VQ_Popup(1, "Animation file '%s' is not an animation container.", path);
        return false;
    }
    ContainerSegment* info = container.GetSegment("INFO");
    ContainerSegment* bonesSegment = container.GetSegment("BONES");
    ContainerSegment* framesSegment = container.GetSegment("FRAMES");
    if (!info || !bonesSegment || !framesSegment) return false;
    SegmentReader in(info->data, info->data_size);
    // INFO is a fixed sequence of labels and values. The first label is checked to recognise the
    // layout; the later ones are read and dropped just to reach the value behind them.
    if (in.Left() == 0 || !(in.ReadText() == "version")) return false;
    uint32_t version = in.ReadU32();
    if (version != 1) {
        VQ_Popup(1, "Unexpected anim container version number (%d instead of expected %d) in '%s'.", (int)version, 1,
                 path);
        return false;
    }
    in.ReadText();
    animation_name = in.ReadText();
    in.ReadText();
    uint32_t fps = in.ReadU32();
    in.ReadText();
    skeleton_name = in.ReadText();
    // A rate of 0 is refused because the duration is divided by it.
    if (!in.ok || fps == 0) {
        VQ_Popup(1, kCorrupted, path);
        return false;
    }
    frames_per_second = (float)fps;

    SegmentReader names(bonesSegment->data, bonesSegment->data_size);
    uint32_t bones = names.ReadU32();
    // Every name takes at least its zero byte.
    if (!names.ok || bones > names.Left()) {
        VQ_Popup(1, kCorrupted, path);
        return false;
    }
    bone_names.clear();
    for (uint32_t i = 0; i < bones; ++i) bone_names.push_back(names.ReadText());
    if (!names.ok) {
        VQ_Popup(1, kCorrupted, path);
        return false;
    }

    SegmentReader data(framesSegment->data, framesSegment->data_size);
    if (data.Left() == 0 || !(data.ReadText() == "compression_method")) {
        VQ_Popup(1, "Expecting string 'compression_method' in animation container '%s'.", path);
        return false;
    }
    nString method = data.ReadText();
    bool delta = method == "COMPRESSED_DELTA";
    if (!delta && !(method == "UNCOMPRESSED")) {
        VQ_Popup(1, "Unexpected anim container compression_method in '%s'.", path);
        return false;
    }
    uint32_t count = data.ReadU32();
    // The smallest frame is its number and a flag byte (or 32 bytes) per bone.
    uint64_t smallest = 4u + (uint64_t)bones * (delta ? 1u : 32u);
    // Checked before reserve, so a corrupt count cannot ask for huge memory. With 20 bones a frame
    // takes at least 24 bytes as deltas and 644 uncompressed. The 64-bit product keeps a large
    // count from wrapping past the test.
    if (!data.ok || (uint64_t)count * smallest > data.Left()) {
        VQ_Popup(1, kCorrupted, path);
        return false;
    }
    frames.reserve(count);
    for (uint32_t f = 0; f < count; ++f) {
        uint32_t number = data.ReadU32();
        AnimationFrame frame;
        // Frame numbers must run 0, 1, 2 and so on. A mismatch shows that reading has lost its
        // place in the data.
        if (!data.ok || number != f || !ReadKeys(&data, delta, bones, &frame)) {
            VQ_Popup(1, kCorrupted, path);
            return false;
        }
        frames.push_back(frame);
    }
    // Divided by the number of frames, not the gaps between them, so a loop has time for the step
    // from the last frame to the first: 45 frames at 30 per second last 1.5 seconds.
    duration = (float)frames.size() / frames_per_second;
    container.Close();
    VQ_Print("Loading animation '%s' took %d msecs.", path, (int)(VQ_GetTime() - start));
    return true;
}

bool SkeletonAnimation::LoadFromDatabase(const DMDatabase* database) {
    if (!database) return false;
    DMArray* info = database->GetArray("INFO");
    if (!info) {
        VQ_Popup(1, "SkeletonAnimation::LoadFromDatabase array INFO not found.");
        return false;
    }
    animation_name = info->GetValue("animation_name", "value");
    const char* fps = info->GetValue("frames_per_second", "value");
    skeleton_name = info->GetValue("skeleton", "value");
    // A missing rate means 30. Text that is not a number becomes 0 in atof and is refused below,
    // as are infinity and NaN, since the duration divides by the rate.
    float rate = fps ? (float)atof(fps) : 30.0f;
    if (!std::isfinite(rate) || !(rate > 0.0f)) {
        VQ_Popup(1, kCorrupted, name.Get());
        return false;
    }
    frames_per_second = rate;
    DMArray* bones = database->GetArray("BONES");
    if (!bones) {
        VQ_Popup(1, "SkeletonAnimation::LoadFromDatabase array BONES not found.");
        return false;
    }
    bone_names.clear();
    for (int i = 0; i < bones->GetNumberOfNodes(); ++i) {
        DMNode* node = bones->GetNodeByIndex(i);
        // A bone's place in this list is its number in the keys until BindToSkeleton maps it by
        // name.
        bone_names.push_back(nString(node ? node->id : nullptr));
    }
    // Frame arrays are counted in a pass of their own, because the duration is set before any keys
    // are read.
    int frameArrays = 0;
    for (int a = 0; a < database->GetNumberOfArrays(); ++a) {
        DMArray* array = database->GetArrayByIndex(a);
        if (array && array->id && strncmp(array->id, "FRAME_", 6) == 0) ++frameArrays;
    }
    duration = (float)frameArrays / frames_per_second;
    static const char* const kKeys[8] = {"px", "py", "pz", "qw", "qx", "qy", "qz", "s"};
    for (int a = 0; a < database->GetNumberOfArrays(); ++a) {
        DMArray* array = database->GetArrayByIndex(a);
        // Frames are taken in the order the database lists its arrays; the text after "FRAME_" is
        // not read, so it does not sort them.
        if (!array || !array->id || strncmp(array->id, "FRAME_", 6) != 0 || array->GetNumberOfNodes() == 0) continue;
        // A key per bone: a frame of another size would leave keys that point past the bones.
        if (array->GetNumberOfNodes() != (int)bone_names.size()) {
            VQ_Popup(1, kCorrupted, name.Get());
            return false;
        }
        AnimationFrame frame((size_t)array->GetNumberOfNodes());
        AnimationBoneKey previous;
        IdentityKey(&previous, 0);
        for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            // A value left out is inherited from the node before it in the same frame, as in the
            // container's delta form. A null node repeats the whole previous key, and the first
            // node starts from identity.
            AnimationBoneKey key = previous;
            key.bone = i;
            for (int k = 0; k < 8; ++k) {
                const char* value = node ? node->GetValue(kKeys[k]) : nullptr;
                if (value) *KeyValue(&key, k) = (float)atof(value);
            }
            frame[(size_t)i] = key;
            previous = key;
        }
        frames.push_back(frame);
    }
    return true;
}
