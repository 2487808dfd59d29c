/*
 * Gives the audio tests a sound system they can drive by hand and WAV data they can build and
 * measure. SetUp mounts the fixture folder, clears the shared call record and clock, then starts
 * the system; the back end's calls land in the record that Rec() returns, and its answers come
 * from the same record. Tests move g_now and call Frame to advance time, and TearDown puts the
 * process-wide settings back for the next test. MakeWav writes a header field by field, while
 * ReadCapture walks the chunks of a WAV file into samples that Rms and Frequency measure.
 */
#include "AudioTestSupport.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>

#include "core/ProgramDescription.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"

namespace audiotest {

const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/audio";
// Milliseconds. Time stands still between a test's own additions, so waits can be checked to the
// millisecond.
uint32_t g_now = 1000;

namespace {

uint32_t TestClock() { return g_now; }
SoundImplementation* MakeRecording() { return new RecordingSoundImplementation(); }

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(v & 0xFF);
    out->push_back(v >> 8);
}

// Lowest byte first, as RIFF wants: 0x12345678 goes out as 78 56 34 12.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back((v >> (8 * i)) & 0xFF);
}

// The caller must make sure that at + 3 is inside d. The top byte is cast first because a byte of
// 0x80 or more, promoted to int and shifted by 24, would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | ((uint32_t)d[at + 3] << 24);
}

}  // namespace

int Recording::count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

Recording& Rec() {
    static Recording recording;
    return recording;
}

bool RecordingSoundImplementation::Play(SoundChannel*) {
    Rec().calls.push_back("Play");
    return Rec().play_ok;
}

bool RecordingSoundImplementation::Stop(SoundChannel*) {
    Rec().calls.push_back("Stop");
    return Rec().stop_ok;
}

void AudioTest::SetUp() {
    VQFileSystem::Initialize(kFixtures.c_str());
    vq_folder_roots_t roots;
    roots.res.Set(kFixtures.c_str());
    roots.user.Set((user_ / "user").c_str());
    roots.cache.Set((user_ / "cache").c_str());
    roots.logs.Set((user_ / "logs").c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    VQ_FileSystem_AddSearchPath("res://", 0);
    VQFileSystem::SetEarlyStartupDone(true);
    // Must come before StartSystem: the recording back end's constructor reads channel_count from
    // this record, and calls left from an earlier test would spoil the counts.
    Rec() = Recording();
    g_now = 1000;
    system_ = VQI_GetSoundSystem();
    VQI_GetCurrentProgram()->no_sound = 0;
    if (start_system_) StartSystem();
    fstest::LogMark();
}

// The clock, factory and thread switch are set before Initialize, so the system starts with them
// in place.
void AudioTest::StartSystem() {
    system_->SetClock(use_openal_ ? nullptr : TestClock);
    system_->SetImplementationFactory(use_openal_ ? nullptr : MakeRecording);
    system_->SetThreadEnabled(use_openal_);
    system_->Initialize();
}

// The sound system outlives the test, so each setting a test may have changed is put back here.
// The cache is emptied and the system shut down while the file system is still up.
void AudioTest::TearDown() {
    VQI_ResetSoundCache();
    system_->Shutdown(false);
    system_->SetClock(nullptr);
    system_->SetImplementationFactory(nullptr);
    system_->SetThreadEnabled(true);
    VQI_SetSoundReferenceCounting(true);
    VQI_GetCurrentProgram()->no_sound = 0;
    VQFileSystem::Shutdown();
    VQFileSystem::SetEarlyStartupDone(false);
}

void AudioTest::Frame(float dt) {
    std::lock_guard<std::mutex> guard(system_->GetLock());
    system_->Update(dt);
}

std::vector<uint8_t> MakeWav(const WavSpec& spec) {
    std::vector<uint8_t> out;
    uint32_t data_size = spec.data_size_field == 0xFFFFFFFFu ? spec.payload : spec.data_size_field;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36. It follows the real payload even when data_size_field is spoilt.
    PutU32(&out, 36 + spec.payload);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(&out, spec.fmt_size);
    PutU16(&out, 1);
    PutU16(&out, spec.channels);
    // The sample rate is worked back from the byte rate at two bytes a sample: 88200 / 2 / 1 =
    // 44100. Zero channels, a bad-input case, must not divide by zero.
    PutU32(&out, spec.channels ? spec.byte_rate / 2 / spec.channels : 0);
    PutU32(&out, spec.byte_rate);
    PutU16(&out, (uint16_t)(spec.channels * 2));
    PutU16(&out, spec.bits);
    out.insert(out.end(), spec.data_tag.begin(), spec.data_tag.end());
    PutU32(&out, data_size);
    for (uint32_t i = 0; i < spec.payload; i++) out.push_back((uint8_t)(i * 7));
    return out;
}

std::vector<uint8_t> ReadHostBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns false if no data chunk is found. The fmt chunk has to come before data, since the
// channel count is checked as soon as the samples are read.
bool ReadCapture(const std::string& path, Capture* capture) {
    std::vector<uint8_t> d = ReadHostBytes(path);
    if (d.size() < 12 || memcmp(d.data(), "RIFF", 4) != 0) return false;
    size_t at = 12;
    while (at + 8 <= d.size()) {
        uint32_t size = U32(d, at + 4);
        if (memcmp(&d[at], "fmt ", 4) == 0 && at + 24 <= d.size()) {
            capture->channels = d[at + 10] | (d[at + 11] << 8);
            capture->rate = (int)U32(d, at + 12);
            if ((d[at + 22] | (d[at + 23] << 8)) != 16) return false;
        } else if (memcmp(&d[at], "data", 4) == 0) {
            // A declared size beyond the end of the file is cut to what is there: 1000 declared
            // with 600 left gives 300 samples.
            size_t bytes = std::min<size_t>(size, d.size() - at - 8);
            capture->samples.resize(bytes / 2);
            memcpy(capture->samples.data(), &d[at + 8], capture->samples.size() * 2);
            return capture->channels > 0;
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves on by 8 + 5 + 1 =
        // 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

double Capture::Rms(int channel, size_t from, size_t to) const {
    to = std::min(to, frames());
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; i++) {
        double s = samples[i * channels + channel] / 32768.0;
        sum += s * s;
    }
    return sqrt(sum / (to - from));
}

// Counts rising zero crossings and divides the whole periods between the first and last by their
// distance. Crossings at frames 100, 200 and 300 at 44100 Hz give 2 * 44100 / 200 = 441 Hz. Fewer
// than two crossings span no period and give 0.
double Capture::Frequency(int channel, size_t from, size_t to) const {
    to = std::min(to, frames());
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; i++) {
        if (samples[(i - 1) * channels + channel] < 0 && samples[i * channels + channel] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            crossings++;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * (double)rate / (double)(last - first);
}

}  // namespace audiotest
