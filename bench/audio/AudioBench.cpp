// Decoding a 60 s stereo Ogg Vorbis file through the reader and its stream decoder against a bare
// ov_fopen + ov_read loop; a 60 s .mp3 through the music stream against a bare mpg123_read loop;
// one sound-thread pass over 64 busy channels (8 streamed) on OpenAL Soft's null driver against
// the same OpenAL queries made bare. The long sounds are made once per run with sox.

#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <stdio.h>
#include <stdlib.h>
#include <vorbis/vorbisfile.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AudioReaders.h"
#include "audio/MusicStream.h"
#include "audio/SoundImpOpenAL.h"
#include "audio/SoundSystem.h"

namespace {

const uint32_t kChunk = 38912;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 60 s files, made with sox into the temporary folder on first use.
const std::string& LongSound(const char* extension) {
    static std::string ogg, mp3;
    std::string& path = extension[0] == 'o' ? ogg : mp3;
    if (path.empty()) {
        path = std::string("/tmp/vq-audio-bench-60s.") + extension;
        std::string command = "sox -R -r 44100 -c 2 -n '" + path + "' synth 60 sine 300-900 sine 440 vol 0.5";
        if (system(command.c_str()) != 0) fprintf(stderr, "AudioBench: sox failed for %s\n", path.c_str());
    }
    return path;
}

void OggThroughReader(benchmark::State& state) {
    std::vector<uint8_t> file = ReadBytes(LongSound("ogg"));
    std::vector<uint8_t> out(kChunk);
    uint64_t decoded = 0;
    for (auto _ : state) {
        SoundMemoryCursor cursor{file.data(), file.size(), 0};
        SoundSource source = SoundSource_FromMemory(&cursor, "long.ogg");
        SoundData data;
        if (!AudioReaderVorbis_Read(&source, &data, SOUND_FORMAT_INT16)) state.SkipWithError("read failed");
        AudioStreamDecoder* decoder = AudioStream_CreateDecoder(&data);
        uint32_t n;
        while ((n = AudioStream_Read(&data, decoder, nullptr, out.data(), kChunk, false)) > 0) decoded += n;
        AudioStream_DestroyDecoder(decoder);
    }
    state.SetBytesProcessed((int64_t)decoded);
}
BENCHMARK(OggThroughReader)->Unit(benchmark::kMillisecond);

void OggBare(benchmark::State& state) {
    const std::string& path = LongSound("ogg");
    std::vector<uint8_t> out(kChunk);
    uint64_t decoded = 0;
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(path.c_str(), &vf) < 0) state.SkipWithError("ov_fopen failed");
        int bitstream = 0;
        long n;
        while ((n = ov_read(&vf, (char*)out.data(), kChunk, 0, 2, 1, &bitstream)) > 0) decoded += (uint64_t)n;
        ov_clear(&vf);
    }
    state.SetBytesProcessed((int64_t)decoded);
}
BENCHMARK(OggBare)->Unit(benchmark::kMillisecond);

void Mp3ThroughMusicStream(benchmark::State& state) {
    SoundData data;
    data.bytes = ReadBytes(LongSound("mp3"));
    std::vector<uint8_t> out(19200);
    uint64_t decoded = 0;
    for (auto _ : state) {
        MusicStream* stream = MusicStream::Open(&data);
        if (!stream) state.SkipWithError("open failed");
        uint32_t n;
        while ((n = stream->Read(out.data(), (uint32_t)out.size())) > 0) decoded += n;
        delete stream;
    }
    state.SetBytesProcessed((int64_t)decoded);
}
BENCHMARK(Mp3ThroughMusicStream)->Unit(benchmark::kMillisecond);

void Mp3Bare(benchmark::State& state) {
    const std::string& path = LongSound("mp3");
    std::vector<uint8_t> out(19200);
    uint64_t decoded = 0;
    for (auto _ : state) {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(mh);
        mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(mh, path.c_str()) != MPG123_OK) state.SkipWithError("mpg123_open failed");
        mpg123_scan(mh);  // the music stream measures the length too
        size_t done = 0;
        int result;
        while ((result = mpg123_read(mh, out.data(), out.size(), &done)) == MPG123_OK || result == MPG123_NEW_FORMAT)
            decoded += done;
        decoded += done;
        mpg123_close(mh);
        mpg123_delete(mh);
    }
    state.SetBytesProcessed((int64_t)decoded);
}
BENCHMARK(Mp3Bare)->Unit(benchmark::kMillisecond);

// 56 channels play 60 s sounds from static buffers, 8 stream an encoded one (looping).
uint32_t g_now = 1000;  // the start guard's clock

struct BusyChannels {
    SoundData pcm[3];
    SoundData encoded;
    vq_sound_t sounds[4] = {};
    std::vector<ALuint> sources;
    std::vector<bool> streamed;

    static uint32_t Clock() { return g_now; }
    static BusyChannels* Get() {
        static BusyChannels* busy = new BusyChannels();
        return busy;
    }

    BusyChannels() {
        setenv("ALSOFT_DRIVERS", "null", 1);
        SoundSystem* system = VQI_GetSoundSystem();
        system->SetThreadEnabled(false);
        system->SetClock(Clock);
        system->Initialize();
        SoundImplementation* openal = system->GetImplementation();
        for (int i = 0; i < 3; i++) {
            pcm[i].kind = SOUND_DATA_PCM;
            pcm[i].channel_count = 1;
            pcm[i].bytes_per_sample = 2;
            pcm[i].sample_rate = 22050;
            pcm[i].bytes.assign(60 * 22050 * 2, 0);
            pcm[i].pcm_size = pcm[i].bytes.size();
            Attach(&pcm[i], &sounds[i], "long.wav");
        }
        std::vector<uint8_t> bytes = ReadBytes(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/audio/sfx/test/over.ogg");
        SoundMemoryCursor cursor{bytes.data(), bytes.size(), 0};
        SoundSource source = SoundSource_FromMemory(&cursor, "over.ogg");
        if (!AudioReaderVorbis_Read(&source, &encoded, SOUND_FORMAT_INT16)) fprintf(stderr, "AudioBench: no stream\n");
        Attach(&encoded, &sounds[3], "over.ogg");
        std::lock_guard<std::mutex> guard(system->GetLock());
        for (int i = 0; i < 64; i++) {
            bool stream = i < 8;
            g_now += 25;
            if (!system->StartSound(false, stream ? &sounds[3] : &sounds[i % 3], stream, 1.0f, 0.0f, 1.0f, 0.0f))
                fprintf(stderr, "AudioBench: start %d failed\n", i);
        }
        for (SoundChannel& channel : system->GetChannels()) {
            if (channel.music) continue;
            sources.push_back(SoundImpOpenAL::GetChannelSource(&channel));
            streamed.push_back(channel.sample_data == &encoded);
        }
        (void)openal;
    }

    void Attach(SoundData* data, vq_sound_t* sound, const char* file) {
        if (!VQI_GetSoundSystem()->GetImplementation()->LoadSoundData(sound, data, file))
            fprintf(stderr, "AudioBench: %s did not load\n", file);
        sound->name = (char*)"bench";
        sound->sample_data = data;
    }
};

void SoundThreadPass(benchmark::State& state) {
    BusyChannels::Get();
    SoundSystem* system = VQI_GetSoundSystem();
    for (auto _ : state) system->RunThreadPass();
    int busy = 0, total = 0;
    system->CountChannels(&busy, &total);
    state.counters["busy"] = busy;
}
BENCHMARK(SoundThreadPass)->Unit(benchmark::kMicrosecond);

void OpenALQueriesBare(benchmark::State& state) {
    BusyChannels* busy = BusyChannels::Get();
    std::mutex lock;
    for (auto _ : state) {
        for (size_t i = 0; i < busy->sources.size(); i++) {
            std::lock_guard<std::mutex> guard(lock);
            ALint value = 0;
            if (busy->streamed[i]) {
                alGetSourcei(busy->sources[i], AL_BUFFERS_PROCESSED, &value);
                alGetSourcei(busy->sources[i], AL_BUFFERS_QUEUED, &value);
            }
            alGetSourcei(busy->sources[i], AL_SOURCE_STATE, &value);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(OpenALQueriesBare)->Unit(benchmark::kMicrosecond);

}  // namespace
