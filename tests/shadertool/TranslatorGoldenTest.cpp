/*
 * Pins what the translators write. A fresh TranslationRun reads each corpus XML once per target,
 * and each stage it yields is either compared with the file GoldenPath names for that target,
 * corpus file and stage, or written to it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "ShaderToolTestSupport.h"
#include "TranslatorTestSupport.h"
#include "shadertool/driver/ShaderTargets.h"

using namespace ShaderTool;

namespace {

const uint32_t kGoldenTargets[] = {TARGET_ESSL20, TARGET_ESSL30, TARGET_GLSL31, TARGET_HLSL11,
                                   TARGET_HLSL12, TARGET_PSSL,   TARGET_SPIRV};

// Every corpus stage's translation equals its golden text byte for byte. With
// VQ_UPDATE_GOLDEN=1 the texts are written instead (then reviewed and committed).
class TranslatorGoldenTest : public ShaderToolFileTest {};

TEST_F(TranslatorGoldenTest, CorpusMatchesGoldenTexts) {
    // Only the variable's presence counts, so setting it to 0 also rewrites the texts.
    bool update = getenv("VQ_UPDATE_GOLDEN") != nullptr;
    std::vector<std::string> files = CorpusFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& name : files) {
        for (uint32_t target : kGoldenTargets) {
            TranslationRun run;
            ASSERT_TRUE(run.ReadXml(ReadTextFile(FixturePath("corpus/" + name)))) << name << "\n" << run.Log();
            for (const TranslatedStage& stage : run.TranslateAll(target)) {
                std::string path = GoldenPath(target, name, stage.stage);
                // A refused stage has a golden text too, so a changed refusal message shows as a
                // difference.
                std::string actual = stage.ok ? stage.text : "FAILED\n" + stage.log;
                if (update) {
                    // mkdir makes one level, so the parent comes first; failure on an existing
                    // directory is ignored.
                    mkdir(FixturePath("golden").c_str(), 0755);
                    mkdir(FixturePath(std::string("golden/") + TargetName(target)).c_str(), 0755);
                    WriteTextFile(path, actual);
                    continue;
                }
                EXPECT_EQ(ReadTextFile(path), actual) << path;
            }
        }
    }
}

}  // namespace
