/*
 * Codes a block by walking it frame by frame through bcg729. Both channels carry history from one
 * frame to the next, so blocks must pass in playing order, and Decode and Conceal, which share
 * m_decoder, must not run at the same time.
 */
#include "transfer/voice_codec.h"

// The codec's headers declare C functions without saying so.
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

namespace {
constexpr int kFrameSamples = 80;
constexpr int kFrameBytes = 10;
// 480 / 80 gives 6 frames; the last starts at sample 400 and at byte 50.
constexpr int kFrames = CVoiceCodec::kBlockSamples / kFrameSamples;
}  // namespace

// The 0 turns voice activity detection off, which Encode relies on for its fixed 10-byte frames.
CVoiceCodec::CVoiceCodec() : m_encoder(initBcg729EncoderChannel(0)), m_decoder(initBcg729DecoderChannel()) {}

CVoiceCodec::~CVoiceCodec()
{
    closeBcg729EncoderChannel(m_encoder);
    closeBcg729DecoderChannel(m_decoder);
}

BOOL CVoiceCodec::Encode(const std::int16_t* pcm, int count, BYTE* out)
{
    if (pcm == nullptr || out == nullptr || count != kBlockSamples || m_encoder == nullptr) return FALSE;
    for (int frame = 0; frame < kFrames; ++frame) {
        std::uint8_t length = 0;
        bcg729Encoder(m_encoder, pcm + frame * kFrameSamples, out + frame * kFrameBytes, &length);
        if (length != kFrameBytes) return FALSE;  // without voice activity detection every frame is whole
    }
    return TRUE;
}

BOOL CVoiceCodec::Decode(const BYTE* in, int length, std::int16_t* out)
{
    if (in == nullptr || out == nullptr || length != kBlockBytes || m_decoder == nullptr) return FALSE;
    for (int frame = 0; frame < kFrames; ++frame)
        bcg729Decoder(m_decoder, in + frame * kFrameBytes, kFrameBytes, 0, 0, 0, out + frame * kFrameSamples);
    return TRUE;
}

BOOL CVoiceCodec::Conceal(std::int16_t* out)
{
    if (out == nullptr || m_decoder == nullptr) return FALSE;
    // Null input with the erasure flag set to 1 makes the decoder extrapolate from its history,
    // and this also advances that history.
    for (int frame = 0; frame < kFrames; ++frame)
        bcg729Decoder(m_decoder, nullptr, 0, 1, 0, 0, out + frame * kFrameSamples);
    return TRUE;
}
