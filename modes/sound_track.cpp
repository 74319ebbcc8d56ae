#include "modes/sound_track.h"

#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/movie_writer.h"
#include "modes/pcm_stereo16.h"
#include "modes/sound_messages.h"

namespace kelvo {

namespace {

template <size_t N>
bool isFormat(const SoundDescription& d, const char (&code)[N]) {
  return d.format == FourCC(code);
}

// Integer PCM that the 'lpcm' description states in full, of the codes that imply a layout.
bool isLpcmAlias(const SoundDescription& d) {
  return isFormat(d, "in24") || isFormat(d, "in32") || isFormat(d, "fl32") || isFormat(d, "fl64");
}

// Whether the output can store the sound as described; the warning that makes it silent when
// it cannot. AVI output takes little-endian 16-bit PCM, big-endian 16-bit PCM swapped on the
// way, and 8- and 24-bit PCM made 16-bit stereo; a movie output keeps any uncompressed PCM in
// its own description.
const char* silentFormatWarning(const SoundDescription& d, bool aviOutput) {
  if (isFormat(d, "dvca")) return kMsgDvAudioSilent;
  if (aviOutput) {
    if (isFormat(d, "sowt") || (isFormat(d, "twos") && d.sampleSize == 16)) return nullptr;
    if (convertsToStereo16(d)) return nullptr;
    return kMsgUnknownAudioSilent;
  }
  if (d.compressed || d.channels < 1 || d.bytesPerFrame != d.channels * d.sampleSize / 8)
    return kMsgUnknownAudioSilent;
  const int bits = d.sampleSize;
  if (isFormat(d, "sowt") || isFormat(d, "twos"))
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? nullptr : kMsgUnknownAudioSilent;
  if (isFormat(d, "raw ")) return bits == 8 ? nullptr : kMsgUnknownAudioSilent;
  if (isFormat(d, "lpcm") || isLpcmAlias(d))
    return bits % 8 == 0 ? nullptr : kMsgUnknownAudioSilent;
  return kMsgUnknownAudioSilent;
}

// The description an AVI source's sound is added to a movie's sound track with: its own layout,
// 'sowt' for 16 bits and more, 'raw ' for 8-bit (unsigned) samples, and a compressed format
// otherwise.
SoundDescription passedSoundDescription(const AviAudioFormat& f) {
  SoundDescription d;
  const bool pcm =
      f.formatTag == 1 && f.bitsPerSample % 8 == 0 && f.bitsPerSample >= 8 && f.bitsPerSample <= 32;
  d.format = !pcm ? FourCC() : f.bitsPerSample == 8 ? FourCC("raw ") : FourCC("sowt");
  d.compressed = !pcm;
  d.isSigned = f.bitsPerSample != 8;
  d.channels = f.channels;
  d.sampleSize = f.bitsPerSample;
  d.rateHz = f.sampleRate > 0 ? static_cast<uint32_t>(f.sampleRate) : 0;
  d.sampleRate = (d.rateHz > 0xFFFF ? 0xFFFFu : d.rateHz) << 16;
  d.bytesPerFrame = pcm ? f.channels * f.bitsPerSample / 8 : 0;
  return d;
}

// The 24P check before processing, with the text of the path the sound takes.
const char* check24pSound(SoundOrigin origin, bool aviOutput, bool copied,
                          const SoundDescription& d) {
  const char* refusal = check24pSourceSound(origin, d);
  if (!refusal) return nullptr;
  // Copied sound into an AVI output is checked by the copy; its own text says so.
  return copied && aviOutput && origin == SoundOrigin::QuickTime ? kMsgCopiedSound24p : refusal;
}

// "Delay Audio" shapes a movie output's sound track with a removal or 60i-to-24P option, and
// always for sources that are neither movies nor compressed AVI files.
bool delayApplies(const ModeContext& ctx) {
  if (removesPulldown(ctx.options)) return true;
  const SourceKind& s = ctx.source;
  const bool movie = !s.sourceIsAvi && !s.sourceIsMxf && !s.sourceIsMpeg2;
  const bool compressedAvi = s.sourceIsAvi && s.sourceExternalDecode && !s.sourceIsMxf;
  return !movie && !compressedAvi;
}

}  // namespace

int SoundTrack::begin(ModeContext& ctx, const SoundTrackSetup& setup) {
  state_.active = false;
  target_ = SoundCopyTarget{};
  target_.edit24p = ctx.options.any24pEdit();
  if (host_) host_->routeWrittenSound(nullptr);
  host_ = nullptr;
  passed_.reset();
  ctx.sound.readerPasses = setup.source == nullptr;
  ctx.sound.copy = nullptr;
  ctx.sound.outputAudioRate = 0;
  return setup.source ? beginCopiedSound(ctx, setup) : beginPassedSound(ctx, setup.origin);
}

SoundTrackOutput* SoundTrack::beginMovieTrack(ModeContext& ctx, SoundDescription& d) {
  SoundTrackHost* host = ctx.writer.soundTrackHost();
  if (!host) {
    reportStatus(kErrBadParam, kMsgNewMovieTrack);
    return nullptr;
  }
  // Never resampled: a 24P edit only relabels the rate.
  const uint32_t rate = target_.edit24p ? outputAudioRate(ctx.options, d.rateHz) : d.rateHz;
  if (target_.edit24p) {
    d.rateHz = rate;
    d.sampleRate = (rate > 0xFFFF ? 0xFFFFu : rate) << 16;
  }
  if (isLpcmAlias(d)) d.format = FourCC("lpcm");
  SoundTrackOutput* track = nullptr;
  if (reportStatus(host->beginSoundTrack(d, rate, &track), kMsgNewTrackMedia)) return nullptr;
  host_ = host;
  state_.outputAudioRate = rate;
  ctx.sound.outputAudioRate = rate;

  const SoundTrackStart start =
      soundTrackStart(delayApplies(ctx), ctx.options.audioDelayFrames, 0, state_.bytesPerFrame);
  state_.skipCount = 0;
  if (start.silenceBytes > 0 &&
      !addSilenceToTrack(state_, *track, start.silenceBytes, state_.bytesPerFrame, d))
    return nullptr;
  state_.skipCount = start.skipCount;
  return track;
}

int SoundTrack::beginCopiedSound(ModeContext& ctx, const SoundTrackSetup& setup) {
  const bool aviOutput = ctx.job.outputIsAvi != 0;
  if (!prepareSoundCopy(state_, *setup.source, setup.secondSource, ctx.options.audioDelayFrames, 0))
    return 0;
  if (!state_.active) return 1;  // a sound track without samples: the output is silent

  // The sound as the output gets it: two mono tracks become one stereo track.
  SoundDescription d = state_.description;
  d.channels = state_.channels;
  if (setup.secondSource) d.bytesPerFrame = state_.bytesPerFrame;
  if (target_.edit24p) {
    if (const char* refusal = check24pSound(setup.origin, aviOutput, true, d)) {
      errorBox(refusal);
      state_.active = false;
      return 0;
    }
  }
  if (const char* warning = silentFormatWarning(d, aviOutput)) {
    noticeBox(warning);
    state_.active = false;
    return 1;
  }

  if (aviOutput) {
    // The AVI writer's sound header was laid out at begin, at the output audio rate that also
    // sizes the steps.
    target_.aviWriter = &ctx.writer;
    state_.outputAudioRate = outputAudioRate(ctx.options, state_.sourceRateHz);
    ctx.sound.outputAudioRate = state_.outputAudioRate;
  } else {
    SoundTrackOutput* track = beginMovieTrack(ctx, d);
    if (!track) {
      state_.active = false;
      return 0;
    }
    target_.track = track;
  }
  ctx.sound.copy = [this](int64_t sampleFrames) {
    return copySound(state_, target_, sampleFrames);
  };
  return 1;
}

int SoundTrack::beginPassedSound(ModeContext& ctx, SoundOrigin origin) {
  const AviAudioFormat& format = ctx.reader.format().sound;
  if (format.channels <= 0) return 1;  // the source has no sound
  const bool aviOutput = ctx.job.outputIsAvi != 0;
  SoundDescription d = passedSoundDescription(format);
  if (target_.edit24p) {
    if (const char* refusal = check24pSound(origin, aviOutput, false, d)) {
      errorBox(refusal);
      return 0;
    }
  }
  if (aviOutput) {
    // The blocks go to the AVI writer as they are, under the sound header it was begun with.
    ctx.sound.outputAudioRate = outputAudioRate(ctx.options, d.rateHz);
    return 1;
  }
  SoundTrackHost* host = ctx.writer.soundTrackHost();
  if (const char* warning = silentFormatWarning(d, false)) {
    noticeBox(warning);
    if (host) {
      host->routeWrittenSound(&discard_);
      host_ = host;
    }
    return 1;
  }
  state_.bytesPerFrame = d.bytesPerFrame;
  state_.totalSamplesAdded = 0;
  SoundTrackOutput* track = beginMovieTrack(ctx, d);
  if (!track) return 0;
  passed_ = std::make_unique<SoundTrackSink>(state_, *track, format, d);
  host_->routeWrittenSound(passed_.get());
  return 1;
}

int SoundTrack::end(ModeContext& ctx) {
  // The track itself is stored with the movie when the writer finishes.
  if (host_) host_->routeWrittenSound(nullptr);
  host_ = nullptr;
  passed_.reset();
  state_.active = false;
  ctx.sound.copy = nullptr;
  return 1;
}

}  // namespace kelvo
