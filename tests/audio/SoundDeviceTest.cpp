// A machine without sound: the device probe's places, and the sound system's one warning when its
// back end does not start.
#include <sys/stat.h>

#include "AudioTestSupport.h"
#include "audio/SoundDevice.h"
#include "core/Log.h"

using namespace audiotest;

namespace {

// One row of the probe table. The flags choose which settings are filled in, files chooses what
// exists on disk, and present is the expected answer.
struct PlacesCase {
    const char* name;
    std::vector<std::string> files;  // made below the temporary folder
    bool drivers, pulse_server, alsa_config;
    bool present;
};

TEST(SoundDevice, PlacesTable) {
    // Each positive row offers a single sign of sound, so a failure names the place that is not
    // looked at. The capture row shows that a folder with sound nodes is not enough: the name
    // ending in p counts, those ending in c or for control do not.
    const PlacesCase cases[] = {
        {"nothing", {}, false, false, false, false},
        {"ALSA playback device", {"dev/snd/pcmC0D0p"}, false, false, false, true},
        {"ALSA capture device only", {"dev/snd/pcmC0D0c", "dev/snd/controlC0"}, false, false, false, false},
        {"OSS device", {"dev/dsp"}, false, false, false, true},
        {"PulseAudio socket", {"run/pulse/native"}, false, false, false, true},
        {"PipeWire socket", {"run/pipewire-0"}, false, false, false, true},
        {"driver named by hand", {}, true, false, false, true},
        {"server named by hand", {}, false, true, false, true},
        {"ALSA configuration", {"asoundrc"}, false, false, true, true},
        {"ALSA configuration named but absent", {}, false, false, true, false},
    };
    for (const PlacesCase& c : cases) {
        fstest::TempDir dir;
        // Both folders exist in every row, even the empty one, so the answer depends on what they
        // hold and not on whether they are there.
        fstest::MakeHostDirs(dir / "dev");
        fstest::MakeHostDirs(dir / "run");
        for (const std::string& file : c.files) {
            std::string path = dir / file;
            // Cuts the file name off to get its parent: dev/snd/pcmC0D0p needs dev/snd made first.
            fstest::MakeHostDirs(path.substr(0, path.find_last_of('/')));
            fstest::WriteHostFile(path, "");
        }
        // The places structure holds plain pointers into these strings, so they must stay alive
        // and unchanged until the probe has returned.
        std::string dev = dir / "dev", run = dir / "run", config = dir / "asoundrc";
        vq_sound_device_places_t places = {};
        places.dev_folder = dev.c_str();
        places.runtime_folder = run.c_str();
        places.drivers = c.drivers ? "pulse,alsa" : "";
        places.pulse_server = c.pulse_server ? "tcp:localhost" : nullptr;
        // The path is passed whether or not the file was made; the last two rows differ only in
        // that, so a configuration has to exist to count.
        places.alsa_config = c.alsa_config ? config.c_str() : nullptr;
        EXPECT_EQ(SoundDevice_AnyAt(&places), c.present) << c.name;
    }
    EXPECT_FALSE(SoundDevice_AnyAt(nullptr));
}

// A back end that cannot open its device.
class NoDeviceImplementation : public RecordingSoundImplementation {
public:
    const char* GetName() override { return "NoDevice"; }
    // A false answer here is what makes the system give up this back end and fall back to the one
    // named Null.
    bool Initialize(float) override { return false; }
};

SoundImplementation* MakeNoDevice() { return new NoDeviceImplementation(); }

class SoundWithoutDevice : public AudioTest {
protected:
    void SetUp() override {
        // Holds back the base fixture's start, so the test can note the console position and
        // install the failing factory before the first Initialize.
        start_system_ = false;
        AudioTest::SetUp();
    }
};

TEST_F(SoundWithoutDevice, OneWarningThatTheGameRunsSilentAndNoError) {
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    // Remembers the newest line's number, or 0 for an empty history, so that messages from earlier
    // tests are left out of the counts below.
    const uint32_t before =
        console->HistoryCount() > 0 ? console->HistoryLine(console->HistoryCount() - 1)->line_number : 0;
    console->Unlock();
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    system_->SetClock(+[]() -> uint32_t { return g_now; });
    system_->SetImplementationFactory(MakeNoDevice);
    system_->SetThreadEnabled(false);
    system_->Initialize();
    EXPECT_STREQ(system_->GetImplementation()->GetName(), "Null");

    int warnings = 0, errors = 0;
    std::string silent;
    // The lock is held for the whole walk because the line pointers belong to the console; the
    // warning's text is copied out before it is released.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (!line || line->line_number <= before || !line->text) continue;
        // Level 2 is counted as an error and level 1 as a warning. Both totals matter: a missing
        // device must be reported once, and not as an error.
        if (line->level == 2) ++errors;
        if (line->level == 1) {
            ++warnings;
            silent = line->text;
        }
    }
    console->Unlock();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(silent.find("No sound device: the game runs silent (sound implementation 'NoDevice' did not start)."),
              std::string::npos)
        << silent;
    // The game goes on: sounds start on the null back end.
    EXPECT_NE(VQ_Audio_PlaySound(VQ_Audio_LoadSound("sfx/test/tone-440"), 1.0f, 0.0f, 1.0f), 0);
}

}  // namespace
