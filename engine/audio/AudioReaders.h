// The sound readers: a WAV file (16-bit PCM, canonical 44-byte header) or an Ogg Vorbis file into
// a SoundData record; the Vorbis stream decoder over encoded data in memory and the stream read
// that feeds a playing channel.
#pragma once

#include <stdint.h>

#include "audio/SoundData.h"
#include "audio/SoundSource.h"

typedef struct OggVorbis_File OggVorbis_File;

// Decoded sounds up to this size are kept as PCM; longer ones stay encoded and stream.
const uint64_t kSoundDecodeLimit = 524288;
// Playable formats: what the back ends upload (mono or stereo) at sensible rates.
const uint32_t kSoundMaxChannels = 2;
const uint32_t kSoundMaxSampleRate = 192000;

// Fills data (kind 1). Logs the reason and answers false on any failure.
bool AudioReaderWAV(SoundSource* source, SoundData* data, int format);

// Fills data as kind 1 (decoded) or kind 2 (encoded file kept). False on any failure.
bool AudioReaderVorbis_Read(SoundSource* source, SoundData* data, int format);
// Decodes float samples interleaved (at most two channels); answers the floats written.
uint32_t AudioReaderVorbis_ReadFloat(OggVorbis_File* decoder, float* destination, uint32_t capacity);

// One per channel that plays kind 2 data.
struct AudioStreamDecoder;
// Null for kinds 0 and 1, and for kind 2 data that does not open (logged).
AudioStreamDecoder* AudioStream_CreateDecoder(const SoundData* data);
void AudioStream_DestroyDecoder(AudioStreamDecoder* decoder);

// Reads up to n bytes of 16-bit samples: kind 2 through the decoder, kind 1 from the PCM at
// *position. With looping the data rewinds as often as needed to fill n; answers the bytes written.
uint32_t AudioStream_Read(const SoundData* data, AudioStreamDecoder* decoder, uint64_t* position, uint8_t* destination,
                          uint32_t n, bool looping);
