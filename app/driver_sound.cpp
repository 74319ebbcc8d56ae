#include "app/driver_sound.h"

#include "modes/sound_rates.h"

namespace kelvo {

bool driverSourceHasSound(const MovMovieReader& reader) { return reader.format().sound.channels > 0; }

void planOutputSound(const ModeContext& ctx, bool hasSound, bool aviOutput, const MovMovieReader&,
                     MovieOutputSpec& spec) {
  const AviAudioFormat& source = ctx.reader.format().sound;
  if (!hasSound || source.channels < 1) return;
  const uint32_t rate =
      outputAudioRate(ctx.options, aviOutput, static_cast<uint32_t>(source.sampleRate));
  spec.sound = source;
  // Sound is relabelled only where a 24P edit changes the pictures' rate.
  if (aviOutput && source.formatTag == 1 && ctx.options.any24pEdit())
    spec.sound.sampleRate = static_cast<int>(rate);
  if (!aviOutput) spec.soundRate = rate;
}

int DriverSound::begin(ModeContext& ctx, bool, MovMovieReader&) {
  ctx.sound.readerPasses = true;
  ctx.sound.outputAudioRate = static_cast<uint32_t>(ctx.reader.format().sound.sampleRate);
  return 1;
}

int DriverSound::end(ModeContext&) { return 1; }

}  // namespace kelvo
