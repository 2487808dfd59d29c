// The WAV and Ogg Vorbis readers and the stream read, over bytes in memory and the fixture files.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "AudioTestSupport.h"
#include "audio/AudioReaders.h"
#include "audio/MusicStream.h"

using namespace audiotest;

namespace {

// Pairs the reader's verdict with whatever it filled in, so a test can look at the data of a
// refused file as well as at that of an accepted one.
struct Read {
    bool ok;
    SoundData data;
};

// Runs the WAV reader over bytes in memory. The cursor lives only for this call and most callers
// pass a temporary vector, so the tests rely on the returned data holding its own copy of the
// samples. The name "test.wav" is what the expected log messages quote.
Read ReadWav(const std::vector<uint8_t>& bytes, int format = SOUND_FORMAT_INT16) {
    SoundMemoryCursor cursor{bytes.data(), bytes.size(), 0};
    SoundSource source = SoundSource_FromMemory(&cursor, "test.wav");
    Read r;
    r.ok = AudioReaderWAV(&source, &r.data, format);
    return r;
}

// Vorbis counterpart of ReadWav. An accepted file comes back either decoded (SOUND_DATA_PCM) or
// still encoded (SOUND_DATA_VORBIS), so callers have to check the kind before they read the bytes
// as samples.
Read ReadOgg(const std::vector<uint8_t>& bytes, int format = SOUND_FORMAT_INT16) {
    SoundMemoryCursor cursor{bytes.data(), bytes.size(), 0};
    SoundSource source = SoundSource_FromMemory(&cursor, "test.ogg");
    Read r;
    r.ok = AudioReaderVorbis_Read(&source, &r.data, format);
    return r;
}

std::vector<uint8_t> Fixture(const char* name) { return ReadHostBytes(kFixtures + "/" + name); }

class AudioReader : public ::testing::Test {
protected:
    void SetUp() override { fstest::LogMark(); }
};

}  // namespace

TEST_F(AudioReader, WavFixtureIsMonoPcm) {
    Read r = ReadWav(Fixture("sfx/test/tone-440.wav"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data.kind, SOUND_DATA_PCM);
    EXPECT_EQ(r.data.channel_count, 1u);
    EXPECT_EQ(r.data.sample_rate, 44100u);
    EXPECT_EQ(r.data.bytes_per_sample, 2u);
    // Half a second of mono 16-bit sound: 22050 frames of 2 bytes each.
    EXPECT_EQ(r.data.pcm_size, 44100u);
    EXPECT_EQ(r.data.bytes.size(), 44100u);
}

// Each case spoils one property of an otherwise default WAV, so a refusal can be traced to that
// property.
TEST_F(AudioReader, BadWavFilesAreRefusedWithTheirMessage) {
    struct Case {
        const char* what;
        WavSpec spec;
        const char* message;  // empty: only failure is checked
    };
    WavSpec eight_bit;
    eight_bit.bits = 8;
    WavSpec long_fmt;
    // Refused with the same message as 8-bit samples, so the text alone does not tell the two
    // cases apart.
    long_fmt.fmt_size = 18;
    WavSpec list_chunk;
    list_chunk.data_tag = "LIST";
    WavSpec huge;
    huge.data_size_field = 0xFFFFFFF0u;  // 4 GiB claimed in a file of 144 bytes
    WavSpec no_channels;
    no_channels.channels = 0;
    WavSpec three_channels;
    three_channels.channels = 3;
    // The byte rate is raised along with the channel count (6 bytes a frame at 44100 Hz), which
    // leaves the third channel as the only thing to refuse.
    three_channels.byte_rate = 3 * 2 * 44100;
    WavSpec too_fast;
    // The reader takes the sample rate from the byte rate: 400000 bytes a second in 2-byte frames
    // make 200000 Hz, above the limit of 192 kHz.
    too_fast.byte_rate = 2 * 200000;
    WavSpec short_data;
    short_data.data_size_field = 200;  // more than the file holds
    const Case cases[] = {
        {"8-bit", eight_bit, "AudioReaderWAV: sample bit count is not 16 in file 'test.wav'."},
        {"18-byte fmt", long_fmt, "AudioReaderWAV: sample bit count is not 16 in file 'test.wav'."},
        {"LIST chunk", list_chunk, "AudioReaderWAV: invalid header (DATA) in file 'test.wav'."},
        {"4 GiB data", huge, "AudioReaderWAV: failed to read PCM data of file 'test.wav'."},
        {"0 channels", no_channels, ""},
        {"3 channels", three_channels, ""},
        {"rate above 192 kHz", too_fast, ""},
        {"data size past the end", short_data, "AudioReaderWAV: failed to read PCM data of file 'test.wav'."},
    };
    for (const Case& c : cases) {
        // Several cases expect the same text. A new mark for each one keeps a message logged by an
        // earlier case from satisfying a later one.
        fstest::LogMark();
        Read r = ReadWav(MakeWav(c.spec));
        EXPECT_FALSE(r.ok) << c.what;
        // The bound matters most for the 4 GiB case: a reader that sized its buffer from the
        // header field before reading would exceed it at once.
        EXPECT_TRUE(r.data.bytes.size() <= 4096) << c.what << ": nothing allocated from the claimed size";
        if (c.message[0]) {
            EXPECT_TRUE(fstest::LogContains(c.message)) << c.what;
        }
    }
    std::vector<uint8_t> riff = MakeWav(WavSpec());
    riff[0] = 'X';
    EXPECT_FALSE(ReadWav(riff).ok);
    EXPECT_TRUE(fstest::LogContains("AudioReaderWAV: invalid header (RIFF) in file 'test.wav'."));
    // The bytes still begin with the spoilt 'X', yet the message expected now is the one for a
    // short header: the length is checked before the RIFF tag.
    riff.resize(20);
    EXPECT_FALSE(ReadWav(riff).ok);
    EXPECT_TRUE(fstest::LogContains("AudioReaderWAV: failed to read header of file 'test.wav'."));
}

TEST_F(AudioReader, WavKeepsWholeFramesAndRateFromByteRate) {
    WavSpec odd;
    odd.channels = 2;
    odd.byte_rate = 4 * 22050;
    // A stereo 16-bit frame takes 4 bytes, so 103 bytes hold 25 frames, and the size is cut down
    // to 100. The rate follows from the byte rate: 88200 / 4 = 22050.
    odd.payload = 103;  // 25 stereo frames and 3 stray bytes
    Read r = ReadWav(MakeWav(odd));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data.pcm_size, 100u);
    EXPECT_EQ(r.data.sample_rate, 22050u);

    WavSpec upper;
    // The data tag is accepted in capitals too, while a different tag such as "LIST" is refused.
    upper.data_tag = "DATA";
    EXPECT_TRUE(ReadWav(MakeWav(upper)).ok);
}

TEST_F(AudioReader, WavFloatFormatScalesSamples) {
    WavSpec spec;
    // Room for two 16-bit samples, which become 8 bytes as floats.
    spec.payload = 4;
    std::vector<uint8_t> bytes = MakeWav(spec);
    // Samples start at byte 44, after the header, low byte first: FF 7F is 0x7FFF and 01 80 is
    // 0x8001. Both must land exactly on 1 and -1, so the scale is 1/32767; dividing by 32768 would
    // give 0.99997 and fail.
    bytes[44] = 0xFF, bytes[45] = 0x7F;  // 32767
    bytes[46] = 0x01, bytes[47] = 0x80;  // -32767
    Read r = ReadWav(bytes, SOUND_FORMAT_FLOAT32);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.data.pcm_size, 8u);
    float f[2];
    memcpy(f, r.data.bytes.data(), 8);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], -1.0f);
    EXPECT_EQ(r.data.bytes_per_sample, 4u);
}

TEST_F(AudioReader, OggAtTheDecodeLimitIsDecodedOneFrameMoreStaysEncoded) {
    Read limit = ReadOgg(Fixture("sfx/test/limit.ogg"));
    ASSERT_TRUE(limit.ok);
    EXPECT_EQ(limit.data.kind, SOUND_DATA_PCM);
    // The largest decoded size still kept as PCM is 524288 bytes, or 131072 stereo frames of 4
    // bytes.
    EXPECT_EQ(limit.data.pcm_size, 524288u);
    EXPECT_EQ(limit.data.channel_count, 2u);
    EXPECT_EQ(limit.data.sample_rate, 22050u);

    std::vector<uint8_t> over_bytes = Fixture("sfx/test/over.ogg");
    Read over = ReadOgg(over_bytes);
    ASSERT_TRUE(over.ok);
    EXPECT_EQ(over.data.kind, SOUND_DATA_VORBIS);
    // One frame more: 131073 * 4 = 524292. For a sound left encoded, pcm_size still gives the
    // decoded size, while bytes holds the file itself, so the two must not be taken for each
    // other.
    EXPECT_EQ(over.data.pcm_size, 524292u);
    EXPECT_EQ(over.data.bytes, over_bytes) << "the encoded file is kept whole";
}

TEST_F(AudioReader, OggFloatDecodesToFloats) {
    Read r = ReadOgg(Fixture("sfx/test/short.ogg"), SOUND_FORMAT_FLOAT32);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data.kind, SOUND_DATA_PCM);
    EXPECT_EQ(r.data.bytes_per_sample, 4u);
    EXPECT_EQ(r.data.pcm_size, 221u * 4);
    // The peak shows that the floats are real samples in unit range: silence would stay below 0.3,
    // and unscaled 16-bit values would go far above 1.
    float peak = 0.0f;
    for (size_t i = 0; i < 221; i++) {
        float f;
        memcpy(&f, &r.data.bytes[i * 4], 4);
        peak = std::max(peak, fabsf(f));
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);

    // Twice the bytes of 16-bit samples: the limit's stereo file stays encoded as floats.
    EXPECT_EQ(ReadOgg(Fixture("sfx/test/limit.ogg"), SOUND_FORMAT_FLOAT32).data.kind, SOUND_DATA_VORBIS);
}

TEST_F(AudioReader, BrokenOggIsRefused) {
    std::vector<uint8_t> junk(300, 'x');
    EXPECT_FALSE(ReadOgg(junk).ok);
    EXPECT_TRUE(fstest::LogContains("AudioReaderVorbis: failed to open file 'test.ogg'."));

    std::vector<uint8_t> header_only = Fixture("sfx/test/limit.ogg");
    // The first 64 bytes are genuine Ogg data, so this file fails for being cut short and not for
    // a wrong signature.
    header_only.resize(64);
    EXPECT_FALSE(ReadOgg(header_only).ok);
}

TEST_F(AudioReader, LoopingTenMillisecondStreamsFillTheWholeRequest) {
    Read pcm = ReadWav(Fixture("sfx/test/short.wav"));
    ASSERT_TRUE(pcm.ok);
    ASSERT_EQ(pcm.data.pcm_size, 442u);
    std::vector<uint8_t> out(38912);
    uint64_t position = 0;
    // A pass is 442 bytes, so 88 passes give 38896 and the last 16 bytes come from an 89th. One
    // call has to wrap that often and also stop in the middle of a pass.
    EXPECT_EQ(AudioStream_Read(&pcm.data, nullptr, &position, out.data(), 38912, true), 38912u);
    // The position carries over between calls, so it goes back to the start before the read
    // without looping, which then ends after its single pass of 442 bytes.
    position = 0;
    EXPECT_EQ(AudioStream_Read(&pcm.data, nullptr, &position, out.data(), 38912, false), 442u);

    // The same sound as encoded data, streamed through a decoder.
    SoundData encoded;
    // Kind and bytes are all that is set here, and they are enough to create a decoder.
    encoded.kind = SOUND_DATA_VORBIS;
    encoded.bytes = Fixture("sfx/test/short.ogg");
    AudioStreamDecoder* decoder = AudioStream_CreateDecoder(&encoded);
    ASSERT_NE(decoder, nullptr);
    // No position is passed for encoded data: the decoder keeps track of its own place in the
    // stream.
    EXPECT_EQ(AudioStream_Read(&encoded, decoder, nullptr, out.data(), 38912, true), 38912u);
    AudioStream_DestroyDecoder(decoder);

    SoundData broken;
    broken.kind = SOUND_DATA_VORBIS;
    broken.bytes.assign(100, 'x');
    EXPECT_EQ(AudioStream_CreateDecoder(&broken), nullptr);
    EXPECT_TRUE(fstest::LogContains("AudioReaderVorbis: failed to create instance."));
}

// An .mp3 that opens but turns to junk part-way plays up to the junk: the decoder's failure is
// reported once for the stream, however often the player asks again, and a clean end is not one.
TEST_F(AudioReader, Mp3DecodingFailureIsReportedOncePerStream) {
    std::vector<uint8_t> real = Fixture("music/test/two-seconds.mp3");
    ASSERT_GT(real.size(), 3000u);
    SoundData broken;
    broken.kind = SOUND_DATA_FILE;
    broken.bytes.assign(real.begin(), real.begin() + 3000);
    broken.bytes.insert(broken.bytes.end(), 5000, 'z');  // past libmpg123's resync limit
    // Opening succeeds because the first 3000 bytes are real; the failure only shows up while
    // reading.
    MusicStream* stream = MusicStream::Open(&broken, "music/broken.mp3");
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> samples(19200);
    uint32_t total = 0, got;
    while ((got = stream->Read(samples.data(), (uint32_t)samples.size())) > 0) total += got;
    EXPECT_GT(total, 0u) << "the frames before the junk play";
    // Once the decoder has failed, further reads return 0, and the count below proves that they
    // add no further message.
    for (int i = 0; i < 3; i++) EXPECT_EQ(stream->Read(samples.data(), (uint32_t)samples.size()), 0u);
    EXPECT_EQ(fstest::LogCount("AudioReaderMP3: failed to decode in file 'music/broken.mp3' ("), 1);
    delete stream;

    // Without a new mark, the failure logged for the broken stream would be counted below, since
    // the shorter text searched for there matches it too.
    fstest::LogMark();
    SoundData whole;
    whole.kind = SOUND_DATA_FILE;
    whole.bytes = real;
    stream = MusicStream::Open(&whole, "music/whole.mp3");
    ASSERT_NE(stream, nullptr);
    while (stream->Read(samples.data(), (uint32_t)samples.size()) > 0) {}
    EXPECT_EQ(fstest::LogCount("AudioReaderMP3"), 0) << "the end of a whole file is no failure";
    delete stream;
}
