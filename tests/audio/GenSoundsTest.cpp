// tools/gen-sounds.sh makes the committed test sounds byte for byte.
#include <stdlib.h>

#include "AudioTestSupport.h"

using namespace audiotest;

TEST(GenSounds, RegeneratesTheCommittedSounds) {
    fstest::TempDir out;
    // The folder is quoted so that a space in its path does not split the script's argument.
    std::string command = std::string(VQ_SOURCE_DIR) + "/tools/gen-sounds.sh '" + out.path() + "' 2>/dev/null";
    ASSERT_EQ(system(command.c_str()), 0);
    const char* files[] = {"sfx/test/tone-440.wav",     "sfx/test/tone-660.wav", "sfx/test/short.wav",
                           "sfx/test/short.ogg",        "sfx/test/limit.ogg",    "sfx/test/over.ogg",
                           "music/test/two-seconds.mp3"};
    for (const char* file : files) {
        std::vector<uint8_t> made = ReadHostBytes(out / file);
        // ReadHostBytes gives an empty vector for a file it cannot open, so without this check two
        // missing files would compare equal and pass.
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_TRUE(made == ReadHostBytes(kFixtures + "/" + file)) << file << " differs from the committed one";
    }
}
