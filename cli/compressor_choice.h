// "--compressor NAME[:QUALITY]" and "--list-compressors": the user's compression named on the
// command line instead of chosen in a dialog.
//
// An AVI output takes an AVI compressor by handler (dvsd, FFV1, HFYU, MJPG, or full for
// uncompressed frames); a QuickTime output takes a codec type of the standard compression
// (dvc, dvcp, dv50, the ProRes profiles apco, apcs, apcn, apch and ap4h, avc1, mjpa, raw).
// Naming one turns userSelectsCompression on.
#pragma once

#include <string>

#include "core/fourcc.h"
#include "modes/mode_context.h"
#include "options/processing_options.h"
#include "platform/movie/standard_compression.h"

namespace kelvo::cli {

// What one --compressor names.
struct CompressorChoice {
  bool forAvi = false;  // an AVI compressor (else a QuickTime codec type)
  FourCC code;          // AVI handler (zero: full frames) or QuickTime codec type
  bool haveQuality = false;
  int quality = 0;  // AVI: 0..10000 (0 the encoder's default); QuickTime: 0..1023
};

// Parses NAME[:QUALITY]. false with a message for an unknown name, a compressor this build
// lacks, or a quality out of range.
bool parseCompressor(const std::string& text, CompressorChoice& out, std::string& error);

// Puts the choice where the jobs take it: the AVI compressor or the QuickTime settings, and
// userSelectsCompression. false with a message when the choice does not fit the output the
// options make (an AVI compressor with alwaysMakeQuickTime on, or the other way round).
bool applyCompressor(const CompressorChoice& choice, ProcessingOptions& options,
                     UserCompressor& aviCompressor, StandardCompressionSettings& movieSettings,
                     bool& movieSettingsNamed, std::string& error);

// Said once when userSelectsCompression is on for AVI output and no --compressor was given.
inline constexpr const char* kNoAviCompressorNotice =
    "No compressor was named (--compressor); the AVI output is written as full (uncompressed) "
    "frames";

// The --list-compressors text: every compressor this build offers, by output.
std::string compressorListText();

}  // namespace kelvo::cli
