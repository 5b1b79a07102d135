#pragma once
// G.729 Annex A speech coding of 60 ms blocks: 480 samples of 8 kHz 16-bit audio to six 10-byte
// frames and back. One encoder and one decoder state each; the encoder is used by the capture thread
// only and the decoder by the receiving thread only.
#include "platform/win_types.h"

#include <cstdint>

struct bcg729EncoderChannelContextStruct_struct;
struct bcg729DecoderChannelContextStruct_struct;

class CVoiceCodec {
public:
    static constexpr int kBlockSamples = 480;
    static constexpr int kBlockBytes = 60;

    CVoiceCodec();
    ~CVoiceCodec();
    CVoiceCodec(const CVoiceCodec&) = delete;
    CVoiceCodec& operator=(const CVoiceCodec&) = delete;

    // count must be kBlockSamples; writes kBlockBytes to out.
    BOOL Encode(const std::int16_t* pcm, int count, BYTE* out);
    // length must be kBlockBytes; writes kBlockSamples to out.
    BOOL Decode(const BYTE* in, int length, std::int16_t* out);
    // Writes kBlockSamples that stand in for a block that never came, made up from the ones before
    // it and fading over repeated losses, as the decoder does for lost frames.
    BOOL Conceal(std::int16_t* out);

private:
    bcg729EncoderChannelContextStruct_struct* m_encoder;
    bcg729DecoderChannelContextStruct_struct* m_decoder;
};
