#include "app/driver_sound.h"

#include "modes/sound_rates.h"

namespace kelvo {

bool driverSourceHasSound(const MovMovieReader& reader) { return reader.soundMediaCount() > 0; }

namespace {

// AVI sources and MXF clips hand their sound with their frames; a movie's is read by amount.
bool readerPassesSound(const ModeContext& ctx) {
  return ctx.source.sourceIsAvi || ctx.source.sourceIsMxf;
}

}  // namespace

void planOutputSound(const ModeContext& ctx, bool hasSound, bool aviOutput,
                     MovMovieReader& movReader, MovieOutputSpec& spec) {
  // Without sound a movie output has no sound track and an AVI output no audio stream: an
  // empty one reads as a sound track that never delivers a sample.
  spec.soundRate = 0;
  spec.sound = AviAudioFormat(0, 48000, 16);
  if (!hasSound) return;
  AviAudioFormat sound = ctx.reader.format().sound;
  if (!readerPassesSound(ctx)) {
    // A movie's sound is copied by amount, in the layout the copy writes into an AVI; two mono
    // tracks become stereo.
    Media* media = movReader.soundMedia(1);
    if (!media) return;
    sound =
        aviCopiedSoundFormat(media->soundDescription(), movReader.rightChannelMedia() != nullptr);
  }
  // Sound the copy leaves silent: no sound stream either.
  if (sound.channels < 1 || sound.sampleRate < 1) return;
  const uint32_t rate = outputAudioRate(ctx.options, static_cast<uint32_t>(sound.sampleRate));
  spec.sound = sound;
  // Sound is relabelled only where a 24P edit changes the pictures' rate: a 44.1 kHz source
  // labelled 48 kHz would run ahead of its pictures.
  if (aviOutput && sound.formatTag == 1 && ctx.options.any24pEdit())
    spec.sound.sampleRate = static_cast<int>(rate);
  if (!aviOutput) spec.soundRate = rate;
}

int DriverSound::begin(ModeContext& ctx, bool hasSound, MovMovieReader& movReader) {
  SoundTrackSetup setup;
  if (readerPassesSound(ctx)) {
    setup.origin = SoundOrigin::Avi;
  } else {
    setup.origin = SoundOrigin::QuickTime;
    Media* media = hasSound ? movReader.soundMedia(1) : nullptr;
    if (media) {
      first_ = std::make_unique<MediaSoundSource>(*media);
      setup.source = first_.get();
      if (Media* right = movReader.rightChannelMedia()) {
        second_ = std::make_unique<MediaSoundSource>(*right);
        setup.secondSource = second_.get();
      }
    }
  }
  const int begun = track_.begin(ctx, setup);
  // The movie's sound is copied by amount; its reader hands none with the pictures.
  if (!readerPassesSound(ctx)) ctx.sound.readerPasses = false;
  return begun;
}

int DriverSound::end(ModeContext& ctx) {
  const int ended = track_.end(ctx);
  second_.reset();
  first_.reset();
  return ended;
}

}  // namespace kelvo
