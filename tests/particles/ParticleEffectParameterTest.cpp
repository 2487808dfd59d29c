// Effect parameters read from and written to text.
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <clocale>
#include <fstream>
#include <sstream>

#include "ParticleTestSupport.h"
#include "core/EngineFlags.h"
#include "particles/ParticleEffectComponent.h"

namespace {

// Parses effect parameters from text and formats them back, to fix the text format that effect
// files depend on. Each test works on a component of its own, looks parameters up by name or
// member, and compares the value, the formatted text and the recorded bitmap loads and releases.
// Within one test the component keeps its values from case to case. The later tests do the same
// for the help text, which is built from the parameters and compared with the files written from
// it.
class ParticleEffectParameterTest : public ParticleFixture {
protected:
    ParticleEffectComponent component;
    std::string Format(const char* name) { return component.GetParameter(name)->Format().Get(); }
};

// Only "true", "TRUE" and "1" read as true. Other texts, even the empty one, read as false without
// being refused. The flag is cleared before each case to show that reading false also counts as
// setting the parameter.
TEST_F(ParticleEffectParameterTest, Booleans) {
    struct {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"1", true},  {"TRUE", true}, {"True", false},
                 {"yes", false}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        ParticleEffectParameterBoolean* p = component.immortal;
        p->is_set = false;
        EXPECT_TRUE(p->Parse(c.text));
        EXPECT_EQ(p->value, c.value) << c.text;
        EXPECT_TRUE(p->is_set);
    }
}

// Semicolons separate the two ends of a range and commas the parts of a vector. Equal ends are
// written once. A whole-number range drops a third part and reads an empty text as 0, and a
// missing second end reads as 0 even when that is below the first.
TEST_F(ParticleEffectParameterTest, Ranges) {
    struct {
        const char* name;
        const char* text;
        const char* formatted;
    } cases[] = {{"number_of_particles", "3;7", "3;7"},
                 {"number_of_particles", "5;5", "5"},
                 {"number_of_particles", "2;4;9", "2;4"},
                 {"number_of_particles", "", "0"},
                 {"move_speed", "0.5", "0.5"},
                 {"move_speed", "1;", "1;0"},
                 {"rotation_angles", "10,20,30", "10,20,30"},
                 {"rotation_angles", "0,0,-45;0,0,45", "0,0,-45;0,0,45"},
                 {"move_direction", "0,0,1", "0,0,1"},
                 {"alpha_curve", "0,0;0.2,1;1,0", "0,0;0.2,1;1,0"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(component.GetParameter(c.name)->Parse(c.text)) << c.name << " " << c.text;
        EXPECT_EQ(Format(c.name), c.formatted) << c.name << " " << c.text;
    }
    // The two ends are different floats but come out as the same text, so one number is written
    // and not "0.1;0.1".
    component.line_length->min = 0.1f;
    component.line_length->max = 0.1000001f;
    EXPECT_EQ(Format("line_length"), "0.1");
}

// Float ranges are stricter than whole-number ones: three parts or an empty text are refused here
// but accepted for number_of_particles. Names of blend modes are case-sensitive.
TEST_F(ParticleEffectParameterTest, RefusedTextsReportAndKeepTheValue) {
    LogCapture log;
    struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"move_speed", "1;2;3", "Expecting <float> or <float;float> parameter for 'move_speed'"},
        {"move_direction", "1,2", "Expecting float,float,float parameter for 'move_direction'"},
        {"blend_mode", "additive", "parameter for 'blend_mode'"},
        {"rotation_angles", "1;2;3", "parameter for 'rotation_angles'"},
        {"move_speed", "", "parameter for 'move_speed'"},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, since a refused text must leave whatever value was there just
        // before it.
        nString before = component.GetParameter(c.name)->Format();
        EXPECT_FALSE(component.GetParameter(c.name)->Parse(c.text)) << c.name;
        EXPECT_EQ(Format(c.name), before.Get()) << c.name;
        EXPECT_TRUE(log.Has(c.message)) << c.message;
    }
    // An empty curve is refused as well, so the one key it starts with stays and a curve isn't
    // left without keys.
    EXPECT_FALSE(component.alpha_curve->Parse(""));
    EXPECT_EQ(component.alpha_curve->keys.Count(), 1);
}

TEST_F(ParticleEffectParameterTest, EnumsAndLists) {
    EXPECT_TRUE(component.blend_mode->Parse("MIX_ADD"));
    EXPECT_EQ(component.blend_mode->value, 8);
    EXPECT_EQ(component.blend_mode->GetValueName(2), nString("ADDITIVE"));
    // The semicolon at the end makes a third, empty entry, and that entry goes through the bitmap
    // loader too, with an empty name.
    EXPECT_TRUE(component.bitmaps->Parse("a.png;b.png;"));
    ASSERT_EQ(component.bitmaps->items.Count(), 3);
    EXPECT_EQ(g_recorded.loaded.back(), "");
    EXPECT_TRUE(component.text->Parse("x;y"));
    EXPECT_EQ(component.text->items.Count(), 2);
    // Parsing again gives the earlier references back.
    EXPECT_TRUE(component.bitmaps->Parse("c.png"));
    // The releases follow the order of the list and include the empty name, so each load is
    // matched by one release.
    EXPECT_EQ(g_recorded.released, (std::vector<std::string>{"a.png", "b.png", ""}));
    // A destroyed component gives its references back too.
    ParticleEffectComponent* other = new ParticleEffectComponent();
    other->decal_bitmaps->Parse("d.png");
    delete other;
    EXPECT_EQ(std::count(g_recorded.released.begin(), g_recorded.released.end(), "d.png"), 1);
}

TEST_F(ParticleEffectParameterTest, ModelListsSkipEmptyParts) {
    // The model manager loads nothing from these names: two entries, both null.
    EXPECT_TRUE(component.models->Parse("a.model;b.model;"));
    // Unlike bitmaps, a semicolon at the end adds no entry for models: two names give 2, not 3.
    EXPECT_EQ(component.models->items.Count(), 2);
}

TEST_F(ParticleEffectParameterTest, NumbersIgnoreTheLocale) {
    const char* saved = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the first one returned.
    std::string previous = saved ? saved : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Not installed: compiled from the system's locale sources into the test's folder.
        std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        // The C library looks for locales in LOCPATH, so the variable is set only after the locale
        // was built into that folder.
        if (system(command.c_str()) == 0) setenv("LOCPATH", folder.c_str(), 1);
        if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no comma locale";
    }
    // Makes sure that the comma is really in force; otherwise the checks below would pass without
    // proving anything.
    ASSERT_EQ(*localeconv()->decimal_point, ',');
    // A parser that followed the locale would stop at the point and read 0, and a formatter that
    // did would write "0,5".
    EXPECT_TRUE(component.move_speed->Parse("0.5"));
    EXPECT_FLOAT_EQ(component.move_speed->min, 0.5f);
    EXPECT_EQ(Format("move_speed"), "0.5");
    // The locale holds for the whole process, so it is put back for later tests.
    setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
}

TEST_F(ParticleEffectParameterTest, HelpTextColumns) {
    nString text = component.BuildHelpText();
    std::string all = text.Get();
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(all.rfind("(This is autogenerated particle system help file.)\n\n", 0), 0u);
    // Cuts out the heading line, from the first "Parameter" up to the next line break. The columns
    // below are counted from its start at 0, so Format begins at 33 and Desc at 117.
    std::string header =
        all.substr(all.find("Parameter"), all.find('\n', all.find("Parameter")) - all.find("Parameter"));
    EXPECT_EQ(header.find("Format"), 33u);
    EXPECT_EQ(header.find("Desc"), 117u);
    EXPECT_EQ(header.size(), 128u);
}

// Any change to a parameter's name, format or description changes the built text and fails here
// until the stored file is written again.
TEST_F(ParticleEffectParameterTest, ShippedHelpFileIsWhatTheParametersWrite) {
    // When the file is regenerated, the temporary stream closes at the end of its statement, so
    // the read below sees the complete new text.
    std::string path = std::string(VQ_SOURCE_DIR) + "/data/base/effects/help.txt";
    // VQ_REGENERATE=1 writes the file from the parameters (then commit it).
    if (getenv("VQ_REGENERATE")) std::ofstream(path, std::ios::binary) << component.BuildHelpText().Get();
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), component.BuildHelpText().Get());
}

TEST_F(ParticleEffectParameterTest, DeveloperModeWritesTheHelpFile) {
    VQI_SetDeveloperMode(true);
    component.WriteHelpFile();
    std::ifstream f(folder + "/res/base/effects/help.txt", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), component.BuildHelpText().Get());
}

// A help file that already says the same is not written again; a different one is replaced.
TEST_F(ParticleEffectParameterTest, DeveloperModeLeavesAnUnchangedHelpFileAlone) {
    VQI_SetDeveloperMode(true);
    std::string path = folder + "/res/base/effects/help.txt";
    component.WriteHelpFile();
    // Gives the file a time in 1970 that no new write could produce. If it is still there after
    // the second call, the file wasn't touched, and the test needs no waiting.
    struct utimbuf old_times = {1000, 1000};
    ASSERT_EQ(utime(path.c_str(), &old_times), 0);
    component.WriteHelpFile();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1000);
    std::ofstream(path, std::ios::binary) << "stale";
    component.WriteHelpFile();
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), component.BuildHelpText().Get());
    VQI_SetDeveloperMode(false);
}

}  // namespace
