/*
 * Tests the Driver's bookkeeping on descriptions that are mostly filled in by hand instead of
 * being read from a file. The helpers build sources and a description, and set the option that
 * makes TranslateShaderXml start from what the Driver already holds. The tests then compare logs,
 * names, selected sources and return values, often as exact text. Tests build their own Driver so
 * that no log or description carries over; the last one looks at the shared instance instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "shadertool/driver/Driver.h"

using namespace ShaderTool;

namespace {

ShaderSource Source(int32_t stage, uint32_t targets, const char* file, const char* code) {
    ShaderSource source;
    source.stage = stage;
    source.targets = targets;
    source.file.Set(file);
    source.code.Set(code);
    return source;
}

// A description as the reader leaves it: version 2.5, all targets, sorted sources.
void FillDescription(ShaderDescription* d) {
    d->version = ShaderXmlVersion(2, 5);
    d->targets = TARGET_ALL;
    // Pixel has one source for all targets. Vertex has two, one for SPIRV alone and one for all
    // targets, so that selection has a real choice to make.
    d->sources.Add(Source(STAGE_PIXEL, TARGET_ALL, "fx/glow.xml", "void main() {}"));
    d->sources.Add(Source(STAGE_VERTEX, TARGET_SPIRV, "fx/glow_spirv.vqsl", "void main() {}"));
    d->sources.Add(Source(STAGE_VERTEX, TARGET_ALL, "fx/glow.xml", "void main() {}"));
    d->stages = 3;
}

TranslateOptions ReadOptions(uint32_t targets) {
    TranslateOptions options;
    options.targets = targets;
    // Tells TranslateShaderXml to use the description as it stands; otherwise the values set by a
    // test would not be what it works on.
    options.descriptionRead = true;
    return options;
}

bool Contains(const CompilerLog& log, const char* text) { return strstr(log.text.Get(), text) != nullptr; }

}  // namespace

TEST(Driver, InitializeAddsSlashAndMakesDependencyMap) {
    Driver driver;
    EXPECT_TRUE(driver.Initialize(TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, "out", false));
    // A missing slash is added, while a trailing backslash counts as a separator and an empty
    // directory stays empty.
    EXPECT_STREQ("out/", driver.OutputDirectory());
    EXPECT_EQ(nullptr, driver.Dependencies());
    EXPECT_TRUE(driver.Initialize(TARGET_SPIRV, 0, "out\\", true));
    EXPECT_STREQ("out\\", driver.OutputDirectory());
    ASSERT_NE(nullptr, driver.Dependencies());
    EXPECT_TRUE(driver.Initialize(TARGET_SPIRV, 0, "", true));
    EXPECT_STREQ("", driver.OutputDirectory());
    EXPECT_EQ(7, driver.Capabilities().Count());
}

TEST(Driver, LogMovesStageLogUnderHeader) {
    Driver driver;
    // One indent step shows up as two spaces before "Error:" in the expected text.
    driver.StageLog().indent = 1;
    driver.StageLog().Error("broken.");
    // The header gets a colon because stage lines follow it. Moving them also carries the error
    // flag over and leaves the stage log empty with its indent at 0.
    driver.Log("Failed to read the Shader XML");
    EXPECT_STREQ("Failed to read the Shader XML:\n  Error: broken.\n", driver.MainLog().text.Get());
    EXPECT_TRUE(driver.MainLog().hasError);
    EXPECT_FALSE(driver.StageLog().hasText);
    EXPECT_EQ(0, driver.StageLog().indent);
    // With an empty header and nothing in the stage log, the main log must stay as it was.
    driver.Log("");
    EXPECT_STREQ("Failed to read the Shader XML:\n  Error: broken.\n", driver.MainLog().text.Get());
}

TEST(Driver, SkipsFilesThatAreNotShaderXml) {
    Driver driver;
    // The description was never filled in, so the file counts as something other than a Shader
    // XML. Skipping is no failure, hence true.
    EXPECT_TRUE(driver.TranslateShaderXml("plain.xml", ReadOptions(TARGET_SPIRV)));
    EXPECT_STREQ(
        "Translating Shader XML 'plain.xml'...\nFile is not a Shader XML file.\n\nTranslation "
        "SKIPPED\n",
        driver.MainLog().text.Get());
}

TEST(Driver, SkipsWhenNoRequestedTargetIsOffered) {
    Driver driver;
    FillDescription(&driver.Description());
    // The offered and the requested targets now have no bit in common.
    driver.Description().targets = TARGET_HLSL12;
    EXPECT_TRUE(driver.TranslateShaderXml("fx/glow.xml", ReadOptions(TARGET_SPIRV)));
    EXPECT_TRUE(Contains(driver.MainLog(),
                         "No translation targets match the targets specified in the Shader XML."
                         "\n\nTranslation SKIPPED\n"));
    EXPECT_FALSE(Contains(driver.MainLog(), "SUCCEEDED"));
}

TEST(Driver, CollectSourcesPrefersTargetSpecificSource) {
    Driver driver;
    FillDescription(&driver.Description());
    nArray<nString> dependencies;
    // Three sources go in and two come out: the general pixel source and the SPIRV vertex source,
    // which displaces the general vertex one.
    ASSERT_TRUE(driver.CollectSources(TARGET_SPIRV, &dependencies));
    ASSERT_EQ(2, driver.SelectedSources().Count());
    EXPECT_EQ(STAGE_PIXEL, driver.SelectedSources()[0]->stage);
    EXPECT_STREQ("fx/glow_spirv.vqsl", driver.SelectedSources()[1]->file.Get());
    ASSERT_EQ(2, dependencies.Count());  // the shared file is listed once
    EXPECT_STREQ("fx/glow.xml", dependencies[0].Get());

    // The second call replaces the earlier selection, so the count is 2 again and not 4. A null
    // dependency list is accepted.
    ASSERT_TRUE(driver.CollectSources(TARGET_GLSL31, nullptr));
    ASSERT_EQ(2, driver.SelectedSources().Count());
    EXPECT_STREQ("fx/glow.xml", driver.SelectedSources()[1]->file.Get());
}

TEST(Driver, TargetWithoutSourceIsReportedAndOthersStillRun) {
    Driver driver;
    ShaderDescription& d = driver.Description();
    d.version = ShaderXmlVersion(2, 5);
    d.targets = TARGET_ALL;
    d.sources.Add(Source(STAGE_VERTEX, TARGET_SPIRV, "a.vqsl", "void main() {}"));
    // GLSL31 finds no source, yet SPIRV is still translated. One failed target is enough to make
    // the whole call return false.
    EXPECT_FALSE(driver.TranslateShaderXml("a.xml", ReadOptions(TARGET_GLSL31 | TARGET_SPIRV)));
    const CompilerLog& log = driver.MainLog();
    EXPECT_TRUE(Contains(log, "  Error: No shader source is specified for target 'GLSL31'.\n"));
    EXPECT_TRUE(Contains(log, "Translating vertex shader for target 'SPIRV'..."));
    EXPECT_TRUE(Contains(log, "\nTranslation FAILED\n"));
}

TEST(Driver, OutputNameDropsRootPrefixAndExtension) {
    // Only the last extension goes ("glow.tar.xml" gives "glow.tar"), and a dot in a folder name
    // is no extension. A prefix of 18 characters is longer than the 5 of "x.xml", which leaves an
    // empty name.
    struct Case {
        const char* prefix;
        const char* path;
        const char* name;
    } cases[] = {
        {"shaders/", "shaders/fx/glow.xml", "fx/glow"},
        {"", "fx/glow.xml", "fx/glow"},
        {"", "fx.d/glow", "fx.d/glow"},
        {"", "glow.tar.xml", "glow.tar"},
        {"a-very-long-prefix", "x.xml", ""},
    };
    for (const Case& c : cases) {
        Driver driver;
        // Version 0 ends the call early as no Shader XML, but the name has been set by then.
        driver.Description().version = 0;
        TranslateOptions options = ReadOptions(TARGET_SPIRV);
        options.rootPrefix.Set(c.prefix);
        driver.TranslateShaderXml(c.path, options);
        EXPECT_STREQ(c.name, driver.Name().Get()) << c.path;
    }
}

TEST(Driver, CapabilityChecksNameTheTarget) {
    Driver driver;
    ShaderDescription d;
    d.pixelOutputs.Add(nString("color"));
    d.pixelOutputs.Add(nString("glow"));
    const nArray<TargetCapabilities>& caps = driver.Capabilities();
    EXPECT_FALSE(driver.CheckTargetCapabilities(d, caps[TargetIndex(TARGET_ESSL20)], TARGET_ESSL20));
    EXPECT_TRUE(Contains(driver.MainLog(), "Error: target 'ESSL20' does not support multiple pixel outputs."));
    EXPECT_TRUE(driver.CheckTargetCapabilities(d, caps[TargetIndex(TARGET_ESSL30)], TARGET_ESSL30));

    ShaderDescription textures;
    TextureEntry array2D;
    array2D.type = MakeTextureType(TEXTURE_KIND_2D);
    // With -1 the 2D texture counts as an array.
    array2D.type.arraySize = -1;
    TextureEntry volume;
    volume.type = MakeTextureType(TEXTURE_KIND_3D);
    textures.textures.Add(array2D);
    textures.textures.Add(volume);
    // Group 0 already means ray tracing; -1 is the value for none, as the reset test shows.
    textures.rayTracingGroup = 0;
    textures.buffers.Add(VertexInputEntry());
    Driver second;
    // Each unsupported feature gets its own line instead of stopping at the first. The 3D texture
    // draws no complaint, and the fresh Driver keeps the earlier error out of the exact
    // comparison.
    EXPECT_FALSE(second.CheckTargetCapabilities(textures, caps[0], TARGET_ESSL20));
    EXPECT_STREQ(
        "Error: target 'ESSL20' does not support buffers.\n"
        "Error: target 'ESSL20' does not support ray tracing.\n"
        "Error: target 'ESSL20' does not support texture arrays.\n",
        second.MainLog().text.Get());
    EXPECT_TRUE(second.CheckTargetCapabilities(textures, caps[6], TARGET_SPIRV));
}

TEST(Driver, ResetKeepsOnlyTheDependencyMap) {
    Driver driver;
    driver.Initialize(TARGET_SPIRV, 0, "", true);
    FillDescription(&driver.Description());
    driver.TranslateShaderXml("shaders/a.xml", ReadOptions(TARGET_SPIRV));
    // Code is put in by hand so that Reset has a buffer and a stage mask to clear.
    AppendString(&driver.Code().code[STAGE_PIXEL], "text");
    driver.Code().stages = 2;
    (*driver.Dependencies())["shaders/a.xml"].Add(nString("shaders/a.xml"));
    // Everything tied to one shader goes back to its empty state, while the map stays and can
    // gather entries over several files.
    driver.Reset();
    EXPECT_STREQ("", driver.Name().Get());
    EXPECT_FALSE(driver.MainLog().hasText);
    EXPECT_EQ(0, driver.MainLog().text.Length());
    EXPECT_EQ(0, driver.Description().sources.Count());
    EXPECT_EQ(0u, driver.Description().version);
    EXPECT_EQ(-1, driver.Description().rayTracingGroup);
    EXPECT_EQ(nullptr, driver.Code().code[STAGE_PIXEL].data);
    EXPECT_EQ(0u, driver.Code().stages);
    ASSERT_NE(nullptr, driver.Dependencies());
    EXPECT_EQ(1u, driver.Dependencies()->count("shaders/a.xml"));
}

TEST(Driver, OneDriverForTheProgram) {
    Driver& driver = GetDriver();
    EXPECT_EQ(&driver, &GetDriver());
    EXPECT_EQ(7, driver.Capabilities().Count());
}
