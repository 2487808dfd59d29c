/*
 * Checks the path from a stored animation to posed bones. A skeleton gets named bones and links
 * them, an animation is bound to it by those names, and a pose then applies or blends the
 * animation's frames and turns the local values into matrices. Binding comes before applying,
 * because keys refer to bones by index. The first tests build everything in memory; the later ones
 * load containers or XML and check the frames read, or the message logged when the input is
 * broken.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>

#include "RenderTestSupport.h"
#include "core/MathUtil.h"
#include "data/DataManager.h"
#include "render/Skeleton.h"

namespace {

// Matrices are stored by rows, so the translation sits at indices 3, 7 and 11; the tests read W[3]
// for x and W[7] for y.
void Translation(float x, float y, float z, float out[16]) {
    IdentityMatrix4x4(out);
    out[3] = x;
    out[7] = y;
    out[11] = z;
}

// root -> arm -> hand, and "tail" under root, each one unit further along x.
Skeleton MakeSkeleton() {
    Skeleton skeleton("body");
    float m[16];
    const char* names[4][2] = {{"root", ""}, {"arm", "root"}, {"hand", "arm"}, {"tail", "root"}};
    for (int i = 0; i < 4; ++i) {
        // The matrix places a bone in skeleton space, not relative to its parent: hand stands at x
        // = 2, one unit from arm at x = 1. Parents are given by name, and LinkBones turns the
        // names into indices once the bones are in.
        Translation((float)i, 0, 0, m);
        skeleton.AddBone(names[i][0], names[i][1], m);
    }
    skeleton.LinkBones();
    return skeleton;
}

// An animation over the bones with `frames` frames at 10 per second; frame f moves every bone to x = f.
SkeletonAnimation* MakeAnimation(int frames, const std::vector<const char*>& bones) {
    SkeletonAnimation* animation = new SkeletonAnimation();
    animation->frames_per_second = 10.0f;
    animation->duration = frames / 10.0f;
    for (const char* bone : bones) animation->bone_names.push_back(nString(bone));
    for (int f = 0; f < frames; ++f) {
        AnimationFrame frame(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            // The index is only the place in the name list until BindToSkeleton sets the real one.
            // Rotations start with w, so {1, 0, 0, 0} means no rotation.
            frame[i] = {(int)i, {(float)f, 0, 0}, {1, 0, 0, 0}, 1.0f};
        }
        animation->frames.push_back(frame);
    }
    return animation;
}

TEST(SkeletonTest, BonesLinkToTheFirstParentOfTheirNameAndLoopsAreCut) {
    StartTestEngine();
    Skeleton skeleton = MakeSkeleton();
    EXPECT_EQ(skeleton.bones[2].parent, 1);
    EXPECT_FLOAT_EQ(skeleton.bones[2].length, 1.0f);
    ASSERT_EQ(skeleton.bones[0].children.size(), 2u);
    EXPECT_EQ(skeleton.GetRootBone(), 0);

    Skeleton twins("twins");
    float m[16];
    IdentityMatrix4x4(m);
    twins.AddBone("a", "", m);
    twins.AddBone("a", "", m);
    twins.AddBone("b", "a", m);
    twins.LinkBones();
    EXPECT_EQ(twins.bones[2].parent, 0);
    EXPECT_EQ(twins.bones[0].children.size(), 1u);
    EXPECT_TRUE(twins.bones[1].children.empty());

    LogCapture log;
    Skeleton loop("loop");
    // x hangs under z, y under x and z under y. A bone may name a parent that is added later, so
    // the loop closes at z (index 2), which loses its parent. That makes z the first bone without
    // one, and so the root; 'self' at index 3 comes after it.
    loop.AddBone("x", "z", m);
    loop.AddBone("y", "x", m);
    loop.AddBone("z", "y", m);
    loop.AddBone("self", "self", m);
    loop.LinkBones();
    EXPECT_TRUE(log.Has("Skeleton 'loop' bone 'z' closes a loop of parents. The link is cut.")) << log.All();
    EXPECT_TRUE(log.Has("Skeleton 'loop' bone 'self' is its own parent. The link is cut."));
    EXPECT_EQ(loop.GetRootBone(), 2);
    SkeletonPose pose(&loop);  // a finite walk
    EXPECT_EQ(pose.bone_poses.size(), 4u);
}

// With no local change, W is the root matrix times the bone's rest matrix. S equals the root
// matrix alone, because the rest position cancels out: a skinned vertex then stays where it was
// modelled, moved only by the root.
TEST(SkeletonTest, APoseAtIdentityPlacesEveryBoneAtItsBindUnderTheRoot) {
    StartTestEngine();
    Skeleton skeleton = MakeSkeleton();
    SkeletonPose* pose = skeleton.CreatePose();
    float root[16], position[3] = {5, 6, 7}, rotation[3] = {0, 0, 0.5f};
    MakeTransformMatrix(position, rotation, 2.0f, root);
    pose->UpdateTransforms(root);
    for (size_t b = 0; b < skeleton.bones.size(); ++b) {
        float expected[16];
        MultiplyMatrix4x4(root, skeleton.bones[b].rest, expected);
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(pose->bone_poses[b].W[k], expected[k], 1e-4) << b << " " << k;
            EXPECT_NEAR(pose->bone_poses[b].S[k], root[k], 1e-4) << b << " " << k;
        }
    }
    EXPECT_FLOAT_EQ(pose->sphere_radius, 10.0f);
    EXPECT_FLOAT_EQ(pose->sphere_centre[0], 5.0f);
    pose->UpdateBounds(true);
    EXPECT_GT(pose->sphere_radius, 0.0f);
    delete pose;
    SkeletonPose empty(nullptr);
    EXPECT_FLOAT_EQ(empty.sphere_radius, 1.0f);
}

TEST(SkeletonTest, ALocalTranslationMovesTheBoneAndItsChildren) {
    StartTestEngine();
    Skeleton skeleton = MakeSkeleton();
    SkeletonPose pose(&skeleton);
    // A local translation is an offset from the rest position, so 0 means unmoved. arm rises to y
    // = 3 and takes hand along, whose x stays 2; tail hangs under root and keeps y = 0.
    pose.bone_poses[1].translation[1] = 3.0f;
    float identity[16];
    IdentityMatrix4x4(identity);
    pose.UpdateTransforms(identity);
    EXPECT_FLOAT_EQ(pose.bone_poses[1].W[7], 3.0f);
    EXPECT_FLOAT_EQ(pose.bone_poses[2].W[7], 3.0f);
    EXPECT_FLOAT_EQ(pose.bone_poses[2].W[3], 2.0f);
    EXPECT_FLOAT_EQ(pose.bone_poses[3].W[7], 0.0f);
}

TEST(SkeletonTest, FramesForATimeFollowTheMode) {
    SkeletonAnimation* animation = MakeAnimation(10, {"root"});
    struct Row {
        int mode;
        float time;
        int a, b;
        float fraction;
    } rows[] = {{0, 1.25f, 2, 3, 0.5f}, {0, 0.95f, 9, 0, 0.5f}, {1, 2.0f, 9, 9, 1.0f},
                {1, -1.0f, 0, 1, 0.0f}, {1, 1e30f, 9, 9, 1.0f}, {2, 0.45f, 4, 5, 0.5f}};
    for (const Row& row : rows) {
        AnimationFrameSpan span;
        ASSERT_TRUE(animation->FindFrames(row.mode, row.time, &span));
        EXPECT_EQ(span.a, row.a) << row.mode << " " << row.time;
        EXPECT_EQ(span.b, row.b) << row.mode << " " << row.time;
        EXPECT_NEAR(span.fraction, row.fraction, 1e-4) << row.mode << " " << row.time;
    }
    // Huge times stay inside the animation in every mode.
    for (int mode : {0, 2}) {
        // Converting a float to an integer is undefined in C++ when it is NaN or too large for the
        // type, so such times must be brought into range before they become a frame index.
        for (float time : {1e30f, -1e30f, NAN}) {
            AnimationFrameSpan span;
            ASSERT_TRUE(animation->FindFrames(mode, time, &span));
            EXPECT_TRUE(span.a >= 0 && span.a < 10 && span.b >= 0 && span.b < 10);
        }
    }
    SkeletonAnimation::Destroy(animation);
    // With a single frame there is no next one to blend with, so both indices must be 0, even
    // though 0.5 is past the duration of 0.1.
    SkeletonAnimation* one = MakeAnimation(1, {"root"});
    for (int mode : {0, 1}) {
        AnimationFrameSpan span;
        ASSERT_TRUE(one->FindFrames(mode, 0.5f, &span));
        EXPECT_EQ(span.a, 0);
        EXPECT_EQ(span.b, 0);
    }
    SkeletonAnimation::Destroy(one);
}

TEST(SkeletonTest, ApplyBlendAndResetLeaveLockedBonesAlone) {
    StartTestEngine();
    Skeleton skeleton = MakeSkeleton();
    SkeletonAnimation* animation = MakeAnimation(10, {"root", "arm", "ghost"});
    animation->BindToSkeleton(&skeleton);
    EXPECT_TRUE(animation->IsBoundTo(&skeleton));
    // Binding looks up a key's bone by name; the skeleton has no 'ghost', so that key gets -1 and
    // moves nothing.
    EXPECT_EQ(animation->frames[0][2].bone, -1);
    SkeletonPose pose(&skeleton);
    pose.SetBoneLocked(1, true);
    // A lock holds off animation and Reset but not a direct write, so 42 can be set here and must
    // survive the steps below.
    pose.bone_poses[1].translation[0] = 42.0f;
    pose.ApplyAnimation(animation, 1, 0.25f);
    EXPECT_NEAR(pose.bone_poses[0].translation[0], 2.5f, 1e-5);
    EXPECT_EQ(pose.bone_poses[1].translation[0], 42.0f);
    pose.BlendAnimation(animation, 1, 0.5f, 0.5f);
    // Frame f has x = f, so 0.25 seconds gave 2.5 and 0.5 seconds gives 5; weight 0.5 meets in the
    // middle at 3.75.
    EXPECT_NEAR(pose.bone_poses[0].translation[0], (2.5f + 5.0f) / 2, 1e-5);
    EXPECT_EQ(pose.bone_poses[1].translation[0], 42.0f);
    // Weight 0 must leave the pose as it is and not even mark it changed. Weight 1 replaces the
    // old value outright: 3.0 at 0.3 seconds.
    pose.changed = false;
    pose.BlendAnimation(animation, 1, 0.9f, 0.0f);
    EXPECT_FALSE(pose.changed);
    EXPECT_NEAR(pose.bone_poses[0].translation[0], 3.75f, 1e-5);
    pose.BlendAnimation(animation, 1, 0.3f, 1.0f);
    EXPECT_NEAR(pose.bone_poses[0].translation[0], 3.0f, 1e-5);
    pose.Reset();
    EXPECT_EQ(pose.bone_poses[0].translation[0], 0.0f);
    EXPECT_EQ(pose.bone_poses[1].translation[0], 42.0f);
    pose.UnlockAllBones();
    EXPECT_FALSE(pose.bone_poses[1].locked);

    // Keys bound to a larger skeleton name bones this pose does not have: they are skipped.
    Skeleton small("small");
    float m[16];
    IdentityMatrix4x4(m);
    small.AddBone("root", "", m);
    SkeletonPose smallPose(&small);
    // The keys carry indices into the first skeleton. Index 1 for arm is past the end of this
    // pose's single bone, while root is index 0 in both and still moves.
    smallPose.ApplyAnimation(animation, 0, 0.3f);
    smallPose.BlendAnimation(animation, 0, 0.3f, 0.5f);
    EXPECT_NEAR(smallPose.bone_poses[0].translation[0], 3.0f, 1e-5);

    Skeleton none("none");
    SkeletonAnimation* unbound = MakeAnimation(2, {"root"});
    unbound->BindToSkeleton(&none);
    EXPECT_FALSE(unbound->IsBoundTo(&none));
    SkeletonAnimation::Destroy(unbound);
    SkeletonAnimation::Destroy(animation);
}

// q and -q stand for the same rotation, yet their plain average at the halfway point (0.05 * 10 =
// 0.5) is all zeros, which is no rotation at all. The signs have to be aligned before blending,
// and then the result is q.
TEST(SkeletonTest, ARotationAgainstItsNegativeStaysPut) {
    StartTestEngine();
    Skeleton skeleton = MakeSkeleton();
    SkeletonAnimation* animation = MakeAnimation(2, {"root"});
    const float q[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    memcpy(animation->frames[0][0].rotation, q, sizeof q);
    for (int k = 0; k < 4; ++k) animation->frames[1][0].rotation[k] = -q[k];
    animation->BindToSkeleton(&skeleton);
    SkeletonPose pose(&skeleton);
    pose.ApplyAnimation(animation, 1, 0.05f);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(pose.bone_poses[0].rotation[k], q[k]);
    SkeletonAnimation::Destroy(animation);
}

class AnimationFileTest : public RenderFiles {
protected:
    std::string Info(uint32_t version = 1, uint32_t fps = 10) {
        return Text("version") + U32(version) + Text("name") + Text("walk") + Text("fps") + U32(fps) +
               Text("skeleton") + Text("body");
    }
    // The count is passed apart from the names, and in Frames apart from the body, so that a test
    // can declare more than it writes.
    std::string Bones(uint32_t count, const std::vector<std::string>& names) {
        std::string bytes = U32(count);
        for (const std::string& name : names) bytes += Text(name);
        return bytes;
    }
    std::string Frames(const char* method, uint32_t count, const std::string& body) {
        return Text("compression_method") + Text(method) + U32(count) + body;
    }
};

TEST_F(AnimationFileTest, DeltaFramesRepeatThePreviousBone) {
    // Bone 0 sets translation x and scale; bone 1 has flag byte 0 and copies it.
    std::string frame = U32(0) + std::string(1, (char)0x81) + F32(7.0f) + F32(2.0f) + std::string(1, '\0');
    ASSERT_TRUE(WriteContainer(
        "anims/walk.anim",
        {{"INFO", Info()}, {"BONES", Bones(2, {"root", "arm"})}, {"FRAMES", Frames("COMPRESSED_DELTA", 1, frame)}}));
    LogCapture log;
    // Only walk.anim was written, yet asking for the .xml name loads it.
    SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile("anims/walk.xml");
    ASSERT_EQ(animation->frames.size(), 1u);
    const AnimationBoneKey& second = animation->frames[0][1];
    EXPECT_EQ(second.translation[0], 7.0f);
    EXPECT_EQ(second.scale, 2.0f);
    EXPECT_EQ(second.rotation[0], 1.0f);
    EXPECT_EQ(second.bone, 1);
    EXPECT_STREQ(animation->animation_name.Get(), "walk");
    EXPECT_FLOAT_EQ(animation->duration, 0.1f);
    EXPECT_TRUE(log.Has("Loading animation 'anims/walk.anim' took"));
    SkeletonAnimation::Destroy(animation);

    std::string plain = U32(0);
    // Uncompressed keys have no flags and store eight floats: translation x, y, z, then the
    // rotation from w on, then scale, 32 bytes for a bone.
    for (float f : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 4.0f}) plain += F32(f);
    ASSERT_TRUE(WriteContainer(
        "anims/plain.anim",
        {{"INFO", Info()}, {"BONES", Bones(1, {"root"})}, {"FRAMES", Frames("UNCOMPRESSED", 1, plain)}}));
    animation = SkeletonAnimation::LoadFromFile("anims/plain.anim");
    ASSERT_EQ(animation->frames.size(), 1u);
    EXPECT_EQ(animation->frames[0][0].translation[2], 3.0f);
    EXPECT_EQ(animation->frames[0][0].scale, 4.0f);
    SkeletonAnimation::Destroy(animation);

    LogCapture unknown;
    // A failed load still returns an animation, not null, with no frames and the defaults of 1
    // second and 30 frames per second, so it has to be destroyed like the others.
    animation = SkeletonAnimation::LoadFromFile("a.txt");
    EXPECT_TRUE(unknown.Has("Unknown animation format in file 'a.txt'."));
    EXPECT_TRUE(animation->frames.empty());
    EXPECT_FLOAT_EQ(animation->duration, 1.0f);
    EXPECT_FLOAT_EQ(animation->frames_per_second, 30.0f);
    SkeletonAnimation::Destroy(animation);
    SkeletonAnimation::Destroy(nullptr);
}

TEST_F(AnimationFileTest, BrokenContainersAreReportedAndLoadNoFrames) {
    const std::string corrupted = "Animation 'anims/bad.anim' frames are corrupted. Not loading.";
    std::string oneFrame = U32(0) + std::string(32, '\0');
    // Each row spoils one thing. A count of 2^31 is negative as a signed 32-bit number and far
    // beyond the data present, so counts must be checked before memory is sized by them. In 'short
    // frame' the flags 0xFF promise eight floats but one follows; in 'frame number' the first
    // frame calls itself 3 instead of 0.
    struct Row {
        const char* what;
        std::vector<TestSegment> segments;
        std::string message;
    } rows[] = {
        {"version 2",
         {{"INFO", Info(2)}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Frames("UNCOMPRESSED", 1, oneFrame)}},
         "Unexpected anim container version number (2 instead of expected 1) in 'anims/bad.anim'."},
        {"fps 0",
         {{"INFO", Info(1, 0)}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Frames("UNCOMPRESSED", 1, oneFrame)}},
         corrupted},
        {"short info",
         {{"INFO", Text("version") + U32(1) + Text("name")},
          {"BONES", Bones(1, {"a"})},
          {"FRAMES", Frames("UNCOMPRESSED", 1, oneFrame)}},
         corrupted},
        {"2^31 bones",
         {{"INFO", Info()}, {"BONES", Bones(0x80000000u, {"a"})}, {"FRAMES", Frames("UNCOMPRESSED", 1, oneFrame)}},
         corrupted},
        {"2^31 frames",
         {{"INFO", Info()}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Frames("UNCOMPRESSED", 0x80000000u, oneFrame)}},
         corrupted},
        {"short frame",
         {{"INFO", Info()},
          {"BONES", Bones(2, {"a", "b"})},
          {"FRAMES", Frames("COMPRESSED_DELTA", 1, U32(0) + std::string(1, (char)0xFF) + F32(1))}},
         corrupted},
        {"frame number",
         {{"INFO", Info()},
          {"BONES", Bones(1, {"a"})},
          {"FRAMES", Frames("UNCOMPRESSED", 1, U32(3) + std::string(32, '\0'))}},
         corrupted},
        {"method",
         {{"INFO", Info()}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Frames("ZIP", 1, oneFrame)}},
         "Unexpected anim container compression_method in 'anims/bad.anim'."},
        {"no method",
         {{"INFO", Info()}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Text("frames")}},
         "Expecting string 'compression_method' in animation container 'anims/bad.anim'."},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(WriteContainer("anims/bad.anim", row.segments));
        LogCapture log;
        SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile("anims/bad.anim");
        EXPECT_TRUE(log.Has(row.message)) << row.what << "\n" << log.All();
        EXPECT_TRUE(animation->frames.empty()) << row.what;
        // Playing an animation without frames must do no harm, here on a pose that has no skeleton
        // either.
        SkeletonPose pose(nullptr);
        pose.ApplyAnimation(animation, 0, 0.5f);
        SkeletonAnimation::Destroy(animation);
    }
    LogCapture log;
    SkeletonAnimation::Destroy(SkeletonAnimation::LoadFromFile("anims/missing.anim"));
    EXPECT_TRUE(log.Has("Animation file 'anims/missing.anim' not found."));
}

// A file that is there but cannot be read gets one report: the container's own for a cut file,
// a word on what the file is not for one too short to be a container; never "not found" as well.
TEST_F(AnimationFileTest, AnUnreadableFileIsReportedOnce) {
    std::string oneFrame = U32(0) + std::string(32, '\0');
    ASSERT_TRUE(WriteContainer(
        "anims/cut.anim",
        {{"INFO", Info()}, {"BONES", Bones(1, {"a"})}, {"FRAMES", Frames("UNCOMPRESSED", 1, oneFrame)}}));
    const std::string file = root + "/anims/cut.anim";
    // Cutting 20 bytes off the end leaves the start intact, so the file is still taken for a
    // container and the container code reports the damage.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 20);
    Write("anims/tiny.anim", "short");
    struct Row {
        const char* path;
        const char* message;
    } rows[] = {
        {"anims/cut.anim", "[POPUP] Unexpected"},
        {"anims/tiny.anim", "Animation file 'anims/tiny.anim' is not an animation container."},
    };
    for (const Row& row : rows) {
        LogCapture log;
        SkeletonAnimation::Destroy(SkeletonAnimation::LoadFromFile(row.path));
        EXPECT_TRUE(log.Has(row.message)) << row.path << "\n" << log.All();
        EXPECT_FALSE(log.Has("not found")) << row.path << "\n" << log.All();
        EXPECT_EQ(log.Count("[POPUP]"), 1) << row.path << "\n" << log.All();
    }
}

TEST_F(AnimationFileTest, TheXmlFormReadsKeysAndRefusesBrokenFrames) {
    // A frame needs a node for each bone: 'missing key' has one for two bones and is refused,
    // while the empty FRAME_1 in 'good' adds no frame. NaN has its own row because ordered
    // comparisons with it are false, so a check for fps <= 0 alone would let it through.
    struct Row {
        const char* what;
        std::string info;
        std::string frames;
        size_t expectedFrames;
        const char* message;
    } rows[] = {
        {"good", "<node id=\"frames_per_second\" value=\"20\"/>",
         "<array id=\"FRAME_0\"><node px=\"1\" qw=\"1\"/><node py=\"2\"/></array><array id=\"FRAME_1\"/>", 1, nullptr},
        {"fps 0", "<node id=\"frames_per_second\" value=\"0\"/>", "", 0, "frames are corrupted"},
        {"fps nan", "<node id=\"frames_per_second\" value=\"nan\"/>", "", 0, "frames are corrupted"},
        {"missing key", "", "<array id=\"FRAME_0\"><node px=\"1\"/></array>", 0, "frames are corrupted"},
    };
    for (const Row& row : rows) {
        std::string xml = "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\">" + row.info +
                          "</array><array id=\"BONES\"><node id=\"root\"/><node id=\"arm\"/></array>" + row.frames +
                          "</root>";
        DMDatabase database;
        ASSERT_TRUE(database.LoadFromMemory(xml.data(), xml.size()));
        SkeletonAnimation animation;
        animation.name = "anims/x.xml";
        LogCapture log;
        animation.LoadFromDatabase(&database);
        EXPECT_EQ(animation.frames.size(), row.expectedFrames) << row.what;
        if (row.message) {
            EXPECT_TRUE(log.Has(row.message)) << row.what << log.All();
        }
    }
    std::string xml =
        "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"skeleton\" value=\"body\"/></array>"
        "<array id=\"BONES\"><node id=\"root\"/><node id=\"arm\"/></array>"
        "<array id=\"FRAME_0\"><node px=\"1\" s=\"3\"/><node py=\"2\"/></array></root>";
    DMDatabase database;
    ASSERT_TRUE(database.LoadFromMemory(xml.data(), xml.size()));
    SkeletonAnimation animation;
    ASSERT_TRUE(animation.LoadFromDatabase(&database));
    // INFO gives no frames_per_second here, so the default of 30 stays and the single frame lasts
    // 1/30 second.
    EXPECT_FLOAT_EQ(animation.frames_per_second, 30.0f);
    EXPECT_FLOAT_EQ(animation.duration, 1.0f / 30.0f);
    EXPECT_STREQ(animation.skeleton_name.Get(), "body");
    const AnimationBoneKey& arm = animation.frames[0][1];
    EXPECT_EQ(arm.translation[0], 1.0f);  // repeats the previous node
    EXPECT_EQ(arm.translation[1], 2.0f);
    EXPECT_EQ(arm.scale, 3.0f);

    std::string noBones = "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"x\"/></array></root>";
    DMDatabase broken;
    ASSERT_TRUE(broken.LoadFromMemory(noBones.data(), noBones.size()));
    LogCapture log;
    SkeletonAnimation missing;
    // Without BONES the nodes of a frame have no bones to belong to, so the load returns false and
    // the log names the array.
    EXPECT_FALSE(missing.LoadFromDatabase(&broken));
    EXPECT_TRUE(log.Has("SkeletonAnimation::LoadFromDatabase array BONES not found."));
}

}  // namespace
