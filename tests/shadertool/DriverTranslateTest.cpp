// The Driver's translating half: preprocess, parse, translate, write, compile, per target and
// stage, over Shader XMLs written to the memory file system.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>

#include "ShaderToolTestSupport.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "shadertool/driver/Driver.h"
#include "shadertool/translators/Translator.h"

using namespace ShaderTool;

namespace {

// The tests lean on three details here: "unread" is written by the vertex stage but read by
// neither pixel source, "tint" is used only inside the included tint.h, and SPIRV has a pixel
// source of its own beside the general one.
const char* const kGlowXml = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <array id="info">
    <node id="version" value="2"/>
    <node id="revision" value="5"/>
  </array>
  <array id="vertex_input">
    <node id="position" semantic="POSITION"/>
    <node id="uv" semantic="TEXTURE_COORDINATE_0"/>
    <node id="color" semantic="COLOR"/>
  </array>
  <array id="vertex_output">
    <node id="position" type="FLOAT4" semantic="POSITION"/>
    <node id="uv" type="FLOAT2" semantic="TEXCOORD"/>
    <node id="unread" type="FLOAT4" semantic="COLOR"/>
  </array>
  <array id="vertex_constants">
    <node id="transform" type="FLOAT4X4" semantic="WORLD_VIEW_PROJECTION_TRANSFORM"/>
  </array>
  <array id="pixel_constants">
    <node id="tint" type="FLOAT4"/>
  </array>
  <array id="textures">
    <node id="diffuse" type="2D" slot="0" stages="pixel"/>
  </array>
  <array id="pixel_output">
    <node id="color"/>
  </array>
  <array id="sources">
    <node type="vertex" file="glow.vertex.vqsl"/>
    <node type="pixel" file="glow.pixel.vqsl"/>
    <node type="pixel" target="SPIRV" file="glow_spirv.pixel.vqsl"/>
  </array>
</root>
)";

const char* const kVertex =
    "void main()\n{\n    output.position = input.position * constants.transform;\n    output.uv = input.uv;\n"
    "    output.unread = input.color;\n}\n";
// The name Tinted marks this general source in a translated text. It also shows that the include
// was followed, since the function's body is in tint.h.
const char* const kPixel =
    "#include \"tint.h\"\nvoid main()\n{\n    output.color = Tinted(sampleTexture(texture.diffuse, input.uv));\n}\n";
const char* const kTint = "float4 Tinted(float4 c)\n{\n    return c * constants.tint;\n}\n";
// The variable spirvOnly marks this source, which includes nothing and never mentions Tinted.
// Searching an output for the two names tells which source was used.
const char* const kSpirvPixel =
    "void main()\n{\n    float4 spirvOnly = sampleTexture(texture.diffuse, input.uv);\n"
    "    output.color = spirvOnly;\n}\n";

// A second shader whose pixel stage reads no varying but the position.
const char* const kPlainXml = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <array id="info">
    <node id="version" value="2"/>
    <node id="revision" value="5"/>
  </array>
  <array id="vertex_input">
    <node id="position" semantic="POSITION"/>
  </array>
  <array id="vertex_output">
    <node id="position" type="FLOAT4" semantic="POSITION"/>
  </array>
  <array id="pixel_output">
    <node id="color"/>
  </array>
  <array id="sources">
    <node type="vertex"><![CDATA[
void main()
{
    output.position = input.position;
}
]]></node>
    <node type="pixel"><![CDATA[
void main()
{
    output.color = float4(1.0, 0.0, 0.0, 1.0);
}
]]></node>
  </array>
</root>
)";

void WriteMemFile(const char* path, const char* text) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    // ASSERT_NE needs a function returning void, and it leaves only this helper. The test that
    // called it goes on with the failure recorded.
    ASSERT_NE(nullptr, file) << path;
    VQ_FileSystem_WriteFile(text, (uint32_t)strlen(text), file);
    VQ_FileSystem_CloseFile(file);
}

std::string ReadMemFile(const char* path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    // The marker keeps a missing file apart from an empty one, which gives "".
    if (!file) return "<missing>";
    std::string text;
    char buffer[1024];
    uint32_t count;
    while ((count = VQ_FileSystem_ReadFile(buffer, sizeof(buffer), file)) > 0) text.append(buffer, count);
    VQ_FileSystem_CloseFile(file);
    return text;
}

// Leaves descriptionRead unset, so TranslateShaderXml reads the XML file itself.
TranslateOptions Options(uint32_t targets) {
    TranslateOptions options;
    options.targets = targets;
    return options;
}

std::string CodeText(Driver& driver, int32_t stage) {
    const TextBuffer& buffer = driver.Code().code[stage];
    // The buffer is null when a stage has no code, and a std::string must not be built from null.
    // The copy ends at the first zero byte, so it suits text and not compiled code.
    return buffer.data ? std::string(buffer.data) : std::string();
}

// The plain shader with another sources array.
std::string WithSources(const char* sources) {
    std::string xml = kPlainXml;
    // Everything from the sources array up to the closing root tag is replaced. Both markers must
    // stay in kPlainXml exactly as written here, spaces included, or find returns npos and substr
    // throws.
    size_t begin = xml.find("  <array id=\"sources\">");
    size_t end = xml.find("</root>");
    return xml.substr(0, begin) + "  <array id=\"sources\">" + sources + "</array>\n" + xml.substr(end);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A compiler that answers from a fixed script, to see how the Driver uses one.
class ScriptedCompiler : public Compiler {
public:
    // The message pointer is kept and not copied, so the text must outlive the compiler; the tests
    // pass string literals.
    ScriptedCompiler(bool answer, const char* message) : answer_(answer), message_(message) {}
    bool Compile(uint32_t, uint32_t level, int32_t, const char*, uint32_t options, CompileResult* result) override {
        // Records the calls in order, so two calls for levels 32 and 64 leave "32,64,".
        levels += std::to_string(level) + ",";
        lastOptions = options;
        result->message.Set(message_);
        // The first byte is the level, which lets a test see in the joined code which call
        // produced which part. Levels 32 and 64 give the bytes 32, 0xAB, 64, 0xAB.
        uint8_t bytes[2] = {(uint8_t)level, 0xAB};
        result->code.Add(bytes[0]);
        result->code.Add(bytes[1]);
        // The code and message are filled in whatever the answer is, so a failing compiler also
        // hands back two bytes.
        return answer_;
    }
    std::string levels;
    uint32_t lastOptions = 0;

private:
    bool answer_;
    const char* message_;
};

}  // namespace

class DriverTranslate : public ShaderToolFileTest {
protected:
    void SetUp() override {
        ShaderToolFileTest::SetUp();
        WriteMemFile("mem://fx/glow.xml", kGlowXml);
        WriteMemFile("mem://fx/glow.vertex.vqsl", kVertex);
        WriteMemFile("mem://fx/glow.pixel.vqsl", kPixel);
        WriteMemFile("mem://fx/glow_spirv.pixel.vqsl", kSpirvPixel);
        WriteMemFile("mem://fx/tint.h", kTint);
        WriteMemFile("mem://fx/plain.xml", kPlainXml);
    }
};

TEST_F(DriverTranslate, SpirvCompileWithoutCompilerGivesTextButNoCode) {
    Driver driver;
    TranslateOptions options = Options(TARGET_SPIRV);
    // No compiler is set for SPIRV in this test, so the request fails only after translation is
    // done. The text can still be read from the translator, while the code set stays empty.
    options.compile = true;
    EXPECT_FALSE(driver.TranslateShaderXml("mem://fx/glow.xml", options));
    std::string log = driver.MainLog().text.Get();
    EXPECT_TRUE(Contains(log,
                         "    Error: target 'SPIRV' does not have a compiler set up. If this occurred at runtime, "
                         "most likely the target does not support runtime compilation.\n"))
        << log;
    EXPECT_TRUE(Contains(log, "\nTranslation FAILED\n"));
    EXPECT_EQ(0u, driver.Code().stages);
    ASSERT_NE(nullptr, driver.GetTranslator(TARGET_SPIRV));
    EXPECT_TRUE(Contains(driver.GetTranslator(TARGET_SPIRV)->Text(), "void main()"));
}

TEST_F(DriverTranslate, ExactMainLogOfSuccessAndFailure) {
    Driver driver;
    // The pixel stage comes first in the log although the XML lists the vertex source first,
    // because sources are sorted before they are translated.
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/plain.xml", Options(TARGET_GLSL31)));
    EXPECT_STREQ(
        "Translating Shader XML 'mem://fx/plain.xml'...\n"
        "  Translating pixel shader for target 'GLSL31'...\n"
        "  Translating vertex shader for target 'GLSL31'...\n"
        "\nTranslation SUCCEEDED\n",
        driver.MainLog().text.Get());
    // Without this the second log would follow the first, and the check for offset 0 below would
    // fail.
    driver.Reset();
    // The name "missing" is declared nowhere, which gives the pixel stage an error that has a
    // position.
    WriteMemFile("mem://fx/bad.xml",
                 WithSources("<node type=\"pixel\"><![CDATA[void main()\n{\n    output.color = missing;\n}\n]]></node>")
                     .c_str());
    EXPECT_FALSE(driver.TranslateShaderXml("mem://fx/bad.xml", Options(TARGET_GLSL31)));
    std::string log = driver.MainLog().text.Get();
    // The text stops after the opening parenthesis, so the file name and the four spaces of indent
    // are checked but the position is left open.
    EXPECT_EQ(0u, log.find("Translating Shader XML 'mem://fx/bad.xml'...\n"
                           "  Translating pixel shader for target 'GLSL31'...\n    mem://fx/bad.xml("))
        << log;
    EXPECT_TRUE(Contains(log, "missing")) << log;
    // The last match must start exactly its own length before the end, which means nothing follows
    // the FAILED line.
    EXPECT_EQ(log.size() - strlen("\nTranslation FAILED\n"), log.rfind("\nTranslation FAILED\n"));
}

TEST_F(DriverTranslate, MissingSourceFailsOneTargetWhileOthersTranslate) {
    Driver driver;
    // The only source is for GLSL31, so ESSL30 has nothing to translate.
    WriteMemFile("mem://fx/only.xml", WithSources("<node type=\"pixel\" target=\"GLSL31\"><![CDATA[void main()\n{\n"
                                                  "    output.color = float4(1.0, 1.0, 1.0, 1.0);\n}\n]]></node>")
                                          .c_str());
    // The result is false because of ESSL30, yet the GLSL31 text must be in the code set
    // afterwards.
    EXPECT_FALSE(driver.TranslateShaderXml("mem://fx/only.xml", Options(TARGET_GLSL31 | TARGET_ESSL30)));
    std::string log = driver.MainLog().text.Get();
    EXPECT_TRUE(Contains(log, "  Error: No shader source is specified for target 'ESSL30'.\n")) << log;
    EXPECT_TRUE(Contains(CodeText(driver, STAGE_PIXEL), "void main()")) << log;
}

TEST_F(DriverTranslate, SpecificSourceWinsOverGeneral) {
    Driver driver;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", Options(TARGET_SPIRV))) << driver.MainLog().text.Get();
    // A binary target's text does not enter the code set; the translator keeps it.
    EXPECT_EQ(0u, driver.Code().stages);
    driver.Reset();
    // Both targets run in one call with different pixel sources. Only the GLSL31 text enters the
    // code set, so finding spirvOnly there would mean that the wrong source had been picked.
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", Options(TARGET_SPIRV | TARGET_GLSL31)))
        << driver.MainLog().text.Get();
    std::string glsl = CodeText(driver, STAGE_PIXEL);
    EXPECT_FALSE(Contains(glsl, "spirvOnly")) << glsl;
    EXPECT_TRUE(Contains(glsl, "Tinted")) << glsl;

    Driver spirv;
    spirv.Initialize(TARGET_SPIRV, 0, "mem://spirvout", false);
    TranslateOptions options = Options(TARGET_SPIRV);
    options.rootPrefix.Set("mem://");
    ASSERT_TRUE(spirv.TranslateShaderXml("mem://fx/glow.xml", options));
    EXPECT_TRUE(Contains(ReadMemFile("mem://spirvout/fx/glow.pixel"), "spirvOnly"));
    EXPECT_FALSE(Contains(ReadMemFile("mem://spirvout/fx/glow.pixel"), "Tinted"));
}

TEST_F(DriverTranslate, StageFilesGoToTheOutputDirectory) {
    Driver driver;
    driver.Initialize(TARGET_GLSL31, 0, "mem://out", false);
    TranslateOptions options = Options(TARGET_GLSL31);
    options.rootPrefix.Set("mem://");
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", options)) << driver.MainLog().text.Get();
    EXPECT_STREQ("fx/glow", driver.Name().Get());
    // With a single text target the buffer holds one text, so file and buffer can be compared
    // whole. With several targets the buffer would hold their texts one after another.
    EXPECT_EQ(CodeText(driver, STAGE_PIXEL), ReadMemFile("mem://out/fx/glow.pixel"));
    EXPECT_EQ(CodeText(driver, STAGE_VERTEX), ReadMemFile("mem://out/fx/glow.vertex"));
}

// Targets written by one request each keep their own files below <TARGET>/.
TEST_F(DriverTranslate, TargetFoldersKeepTargetsApart) {
    Driver driver;
    driver.Initialize(TARGET_ESSL20 | TARGET_GLSL31 | TARGET_HLSL11, 0, "mem://split", false);
    // Without the folders all three targets would write to the same "fx/glow.pixel" and
    // "fx/glow.vertex", and the last one would win.
    driver.SetTargetFolders(true);
    TranslateOptions options = Options(TARGET_ESSL20 | TARGET_GLSL31 | TARGET_HLSL11);
    options.rootPrefix.Set("mem://");
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", options)) << driver.MainLog().text.Get();
    const uint32_t targets[] = {TARGET_ESSL20, TARGET_GLSL31, TARGET_HLSL11};
    for (uint32_t target : targets) {
        for (int32_t stage : {STAGE_VERTEX, STAGE_PIXEL}) {
            std::string path = std::string("mem://split/") + TargetName(target) + "/fx/glow." + StageName(stage);
            std::string text = ReadMemFile(path.c_str());
            // This rules out a missing file before the content check, so a wrong path shows up as
            // such.
            EXPECT_NE("<missing>", text) << path;
            EXPECT_TRUE(Contains(text, "main")) << path;
        }
    }
    // The three languages differ in their text, so equal files would mean that one target had
    // written over another.
    EXPECT_NE(ReadMemFile("mem://split/ESSL20/fx/glow.pixel"), ReadMemFile("mem://split/GLSL31/fx/glow.pixel"));
    EXPECT_NE(ReadMemFile("mem://split/GLSL31/fx/glow.pixel"), ReadMemFile("mem://split/HLSL11/fx/glow.pixel"));
    // Nothing may be left at the path that is used without target folders.
    EXPECT_EQ("<missing>", ReadMemFile("mem://split/fx/glow.pixel"));
}

TEST_F(DriverTranslate, UnwritableOutputIsReported) {
    Driver driver;
    // New files and folders can't be created under /proc, not even by root, so opening the output
    // has to fail.
    driver.Initialize(TARGET_GLSL31, 0, "/proc/no_such_dir", false);
    EXPECT_FALSE(driver.TranslateShaderXml("mem://fx/plain.xml", Options(TARGET_GLSL31)));
    EXPECT_TRUE(Contains(driver.MainLog().text.Get(),
                         "Error: could not open output file '/proc/no_such_dir/mem://fx/plain.pixel'."))
        << driver.MainLog().text.Get();
}

TEST_F(DriverTranslate, PreprocessOnlyAndListMacros) {
    Driver driver;
    TranslateOptions options = Options(TARGET_GLSL31);
    // The code set now gets the text as the preprocessor leaves it: includes are inserted, but
    // types such as float4 keep their source names.
    options.preprocessOnly = true;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", options)) << driver.MainLog().text.Get();
    std::string pixel = CodeText(driver, STAGE_PIXEL);
    EXPECT_TRUE(Contains(pixel, "float4 Tinted(float4 c)")) << pixel;  // the include was inserted
    EXPECT_FALSE(Contains(pixel, "#include"));
    EXPECT_FALSE(Contains(pixel, "texture2D"));  // not translated
    driver.Reset();

    // The same options object is used again, so the first switch has to be cleared before the
    // macro listing is asked for.
    options.preprocessOnly = false;
    options.listMacros = true;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", options)) << driver.MainLog().text.Get();
    // Listing macros writes to the log and produces no code.
    EXPECT_EQ(0u, driver.Code().stages);
    EXPECT_TRUE(Contains(driver.MainLog().text.Get(), "GLSL31")) << driver.MainLog().text.Get();
}

TEST_F(DriverTranslate, DependencyMapListsXmlSourcesAndIncludesOnce) {
    Driver driver;
    driver.Initialize(TARGET_GLSL31 | TARGET_SPIRV, 0, "", true);
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", Options(TARGET_GLSL31 | TARGET_SPIRV)));
    // The map's key is the path exactly as it was passed to TranslateShaderXml.
    const nArray<nString>& list = (*driver.Dependencies())["mem://fx/glow.xml"];
    std::string joined;
    for (int32_t i = 0; i < list.Count(); ++i) joined += std::string(list[i].Get()) + ";";
    // The order follows the work: the XML, the two GLSL31 sources, the include met while
    // preprocessing them, then the one file SPIRV adds. The vertex source serves both targets but
    // is listed once.
    EXPECT_EQ(
        "mem://fx/glow.xml;mem://fx/glow.pixel.vqsl;mem://fx/glow.vertex.vqsl;mem://fx/tint.h;"
        "mem://fx/glow_spirv.pixel.vqsl;",
        joined);
}

TEST_F(DriverTranslate, VaryingsNoPixelStageReadsAreNotDeclared) {
    Driver driver;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", Options(TARGET_GLSL31 | TARGET_ESSL30 | TARGET_SPIRV)))
        << driver.MainLog().text.Get();
    // GLSL31 and ESSL30 share the code set; both texts follow one another in the buffer.
    const TextBuffer& vertex = driver.Code().code[STAGE_VERTEX];
    // Built from the length, so the search covers the texts of both targets.
    std::string all(vertex.data, (size_t)vertex.length);
    // The vertex shader assigns "unread", but no pixel source reads it, so its declaration must be
    // gone. The check for uv guards against dropping every varying.
    EXPECT_FALSE(Contains(all, "_vary_unread")) << all;
    EXPECT_TRUE(Contains(all, "_vary_uv")) << all;
    EXPECT_FALSE(Contains(driver.GetTranslator(TARGET_SPIRV)->Text(), "_vary_unread"));
    EXPECT_TRUE(Contains(driver.GetTranslator(TARGET_SPIRV)->Text(), "_vary_uv"));
}

TEST_F(DriverTranslate, UsedMarksDoNotLeakIntoTheNextTarget) {
    // SPIRV's own pixel source reads uv only through sampling; the general one does too, so
    // mark "unread" by hand as a stale mark from an earlier target would.
    Driver driver;
    TranslateOptions options = Options(TARGET_SPIRV);
    // Reading and sorting are done here as separate steps, which gives the test a chance to change
    // the description before translation starts.
    ASSERT_TRUE(driver.ReadShaderXmlFile("mem://fx/glow.xml", false, false));
    driver.Reader().SortSources();
    for (int32_t i = 0; i < driver.Description().vertexOutputs.Count(); ++i) {
        // Marks every output as used, including "unread", which no pixel source reads.
        driver.Description().vertexOutputs[i].used = true;
    }
    // Without this the call would read the XML again, and the marks set above would not be put to
    // the test.
    options.descriptionRead = true;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/glow.xml", options)) << driver.MainLog().text.Get();
    EXPECT_FALSE(Contains(driver.GetTranslator(TARGET_SPIRV)->Text(), "_vary_unread"));
}

TEST_F(DriverTranslate, OneAfterAnotherEqualsAlone) {
    // This run on a fresh Driver is the reference for the Driver that has handled another shader
    // before.
    Driver alone;
    ASSERT_TRUE(alone.TranslateShaderXml("mem://fx/plain.xml", Options(TARGET_GLSL31 | TARGET_ESSL30)));
    std::string aloneLog = alone.MainLog().text.Get();
    std::string alonePixel = CodeText(alone, STAGE_PIXEL);

    Driver both;
    TranslateOptions first = Options(TARGET_GLSL31 | TARGET_ESSL30);
    // Definitions are added as pairs, a name followed by its value, so these two lines define
    // EXTRA as 1.
    first.definitions.Add(nString("EXTRA"));
    first.definitions.Add(nString("1"));
    ASSERT_TRUE(both.TranslateShaderXml("mem://fx/glow.xml", first));
    both.Reset();
    // After Reset only the predefined macros may remain. If EXTRA were still there, the count
    // would be one too high.
    EXPECT_EQ(both.GetPreprocessor().PredefinedCount(), both.GetPreprocessor().Macros().Count());
    ASSERT_TRUE(both.TranslateShaderXml("mem://fx/plain.xml", Options(TARGET_GLSL31 | TARGET_ESSL30)));
    // The whole log and both stage texts are compared, so a leftover from glow.xml in the log, the
    // macros or the code would show.
    EXPECT_EQ(aloneLog, both.MainLog().text.Get());
    EXPECT_EQ(alonePixel, CodeText(both, STAGE_PIXEL));
    EXPECT_EQ(CodeText(alone, STAGE_VERTEX), CodeText(both, STAGE_VERTEX));
}

TEST_F(DriverTranslate, CompilerCodeLevelsAndMessages) {
    Driver driver;
    // The pointer is kept so that the recorded levels and options can be read after the run,
    // before another compiler is set.
    ScriptedCompiler* compiler = new ScriptedCompiler(true, "");
    driver.SetCompiler(TARGET_SPIRV, compiler);
    TranslateOptions options = Options(TARGET_SPIRV);
    options.compile = true;
    options.compilerOption1 = true;
    options.levels = LEVEL_SPIRV_DEFAULT | LEVEL_SPIRV_METAL_IOS;
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/plain.xml", options)) << driver.MainLog().text.Get();
    EXPECT_EQ("32,64,32,64,", compiler->levels);  // two stages, two levels each, ascending
    // The compilerOption1 switch reaches the compiler as the value 2 in its options argument.
    EXPECT_EQ(2u, compiler->lastOptions);
    // Two bytes per call and two levels make 4. The level bytes are at 0 and 2, with 0xAB at 1 and
    // 3.
    ASSERT_EQ(4, driver.Code().code[STAGE_PIXEL].length);  // both levels' bytes, no terminator
    EXPECT_EQ(32, (uint8_t)driver.Code().code[STAGE_PIXEL].data[0]);
    EXPECT_EQ(64, (uint8_t)driver.Code().code[STAGE_PIXEL].data[2]);
    EXPECT_TRUE(Contains(driver.MainLog().text.Get(), "    Compiling for level 'SPIRV_DEFAULT'...\n"));
    driver.Reset();

    // A failed compile's message reaches the log as error lines.
    driver.SetCompiler(TARGET_SPIRV, new ScriptedCompiler(false, "ERROR: 0:3: 'x' : undeclared\nsecond line"));
    // With no level requested the log line is plain "Compiling..." without a level name.
    options.levels = 0;
    EXPECT_FALSE(driver.TranslateShaderXml("mem://fx/plain.xml", options));
    std::string log = driver.MainLog().text.Get();
    // The message holds two lines, and each becomes an error line of its own, indented one step
    // deeper than the "Compiling..." line.
    EXPECT_TRUE(
        Contains(log, "    Compiling...\n      Error: ERROR: 0:3: 'x' : undeclared\n      Error: second line\n"))
        << log;
}

TEST_F(DriverTranslate, RequestedTargetsGetTranslatorsWithoutInitialize) {
    Driver driver;
    // Only SPIRV is set up, so the HLSL11 translator is absent at first and has to be made when
    // the translate call asks for it.
    driver.Initialize(TARGET_SPIRV, 0, "", false);
    EXPECT_EQ(nullptr, driver.GetTranslator(TARGET_HLSL11));
    ASSERT_TRUE(driver.TranslateShaderXml("mem://fx/plain.xml", Options(TARGET_HLSL11))) << driver.MainLog().text.Get();
    EXPECT_NE(nullptr, driver.GetTranslator(TARGET_HLSL11));
}

namespace {

// Shared by both threads. Each slot of the two arrays is written by one thread only: 0, 2, 4, 6 by
// the first and 1, 3, 5, 7 by the second.
struct ThreadRun {
    Driver* driver;
    VQMutex* mutex;
    std::string logs[8];
    std::string code[8];
};

void TranslateUnderMutex(ThreadRun* run, int32_t first) {
    const char* files[2] = {"mem://fx/glow.xml", "mem://fx/plain.xml"};
    // Steps of 2 keep i % 2 constant, so one thread translates glow.xml four times and the other
    // plain.xml four times.
    for (int32_t i = first; i < 8; i += 2) {
        // The lock has to cover the translation, the copying of its results and the Reset. If it
        // were released earlier, the other thread could add to the same log and code or clear them
        // before they were copied.
        VQ_Threading_LockMutex(run->mutex);
        run->driver->TranslateShaderXml(files[i % 2], Options(TARGET_GLSL31));
        run->logs[i] = run->driver->MainLog().text.Get();
        run->code[i] = CodeText(*run->driver, STAGE_PIXEL) + CodeText(*run->driver, STAGE_VERTEX);
        // Leaves the Driver empty for whichever thread takes the lock next.
        run->driver->Reset();
        VQ_Threading_UnlockMutex(run->mutex);
    }
}

}  // namespace

TEST_F(DriverTranslate, TwoThreadsUnderTheTranslatorMutexGiveTheSerialResults) {
    Driver serial;
    std::string logs[2], code[2];
    const char* files[2] = {"mem://fx/glow.xml", "mem://fx/plain.xml"};
    // The reference results come from one thread with a Reset between the files, the same sequence
    // the threads follow: index 0 is glow.xml and index 1 is plain.xml.
    for (int32_t i = 0; i < 2; ++i) {
        serial.TranslateShaderXml(files[i], Options(TARGET_GLSL31));
        logs[i] = serial.MainLog().text.Get();
        code[i] = CodeText(serial, STAGE_PIXEL) + CodeText(serial, STAGE_VERTEX);
        serial.Reset();
    }
    Driver shared;
    ThreadRun run;
    run.driver = &shared;
    run.mutex = VQ_Threading_CreateMutex("ShaderTranslator");
    ASSERT_NE(nullptr, run.mutex);
    std::thread a(TranslateUnderMutex, &run, 0);
    std::thread b(TranslateUnderMutex, &run, 1);
    // Both threads must have ended before the mutex is destroyed and the result slots are read
    // without a lock.
    a.join();
    b.join();
    VQ_Threading_DestroyMutex(run.mutex);
    for (int32_t i = 0; i < 8; ++i) {
        // Slot i holds file i % 2, so slot 5 is compared with the plain.xml reference. The order
        // in which the threads got the lock must make no difference.
        EXPECT_EQ(logs[i % 2], run.logs[i]) << i;
        EXPECT_EQ(code[i % 2], run.code[i]) << i;
    }
}
