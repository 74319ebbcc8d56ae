// The committed processing options: 33 integer fields in options-file order and the output
// folder. Processing reads only this record; dialogs, the options file and kelvo-cli --set write
// it. Every field is declared once, in kOptionFields below, which also carries its default and
// its validation rule.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kelvo {

struct ProcessingOptions {
  int32_t letterboxCrop = 0;          // crop 4:3 to 16:9 letterbox
  int32_t letterboxSqueeze = 0;       // squeeze 16:9 to letterbox
  int32_t deinterlace = 0;            // deinterlace where motion is present
  int32_t showMotionMask = 0;         // show the motion detector mask
  int32_t showLineMask = 0;           // show the line detector mask
  int32_t lineDetector = 0;           // line detector on
  int32_t motionSensitivity = 50;     // motion detector sensitivity (dialogs: 0..1000)
  int32_t reverseFieldOrder = 0;      // swap the fields when weaving (options file only)
  int32_t reserved8 = 0;              // stored and loaded only
  int32_t reserved9 = 3;              // stored and loaded only; the 24P commit sets it to 3
  int32_t redBoost = 0;               // red boost
  int32_t redBoostAmount = 7;         // red boost amount, 1..100
  int32_t addGrain = 0;               // add grain
  int32_t grainAmount = 4;            // grain amount, 1..100
  int32_t remove2332 = 0;             // remove 2:3:3:2 pulldown
  int32_t output23976 = 1;            // 23.976 output with 48000 Hz sound instead of 24.000/48048
  int32_t add32 = 0;                  // add 3:2 pulldown
  int32_t add2332 = 0;                // add 2:3:3:2 pulldown
  int32_t flickerRemoval = 0;         // flicker removal, 0..4
  int32_t blurLines = 0;              // blur horizontal lines on motion
  int32_t audioDelayFrames = 0;       // audio delay in 24P frames
  int32_t userSelectsCompression = 0; // the user picks the output compression
  int32_t convert60iTo24p = 0;        // 60i to 24P by field re-timing
  int32_t remove32 = 0;               // remove 3:2 pulldown
  int32_t filmMotion24 = 0;           // 24P film motion look
  int32_t yuvProcessing = 0;          // hold frames as YUV 4:2:2 instead of RGB24
  int32_t userSelectsOutputFolder = 0;// write outputs into outputFolder
  int32_t alwaysMakeQuickTime = 0;    // write a QuickTime movie instead of an AVI
  int32_t blurAmount = 1;             // blur amount, 1..3
  int32_t twoPassRemoval = 0;         // two-pass pulldown removal
  int32_t resizeEnabled = 0;          // resize to resizeWidth x resizeHeight
  int32_t resizeWidth = 1440;         // resize target width
  int32_t resizeHeight = 1080;        // resize target height
  char outputFolder[256] = {};        // output folder, at most 255 characters

  // True when any 24P edit option is set (remove2332, remove32, convert60iTo24p, add32, add2332).
  bool any24pEdit() const {
    return remove2332 || remove32 || convert60iTo24p || add32 || add2332;
  }
  // True when neither letterbox flag is set.
  bool noLetterbox() const { return !letterboxCrop && !letterboxSqueeze; }
  std::string_view outputFolderText() const {
    return std::string_view(outputFolder, strnlen(outputFolder, sizeof outputFolder));
  }
  // Copies text into outputFolder, cut to 255 characters.
  void setOutputFolder(std::string_view text) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    std::memcpy(outputFolder, text.data(), n);
    outputFolder[n] = '\0';
  }
};

// The option dialog whose control sets a field.
enum class OptionDialog {
  None,      // no control; only the options file sets it
  Options,   // "Select Your Processing Options and Click Start"
  Advanced,  // "Advanced Options"
  Edit24p,   // "24P Editing Options"
};

// How a numeric field is checked when a dialog or kelvo-cli assigns it.
enum class OptionRule {
  Flag,     // 0 or 1
  Clamp,    // silently clamped to min..max
  Refuse,   // outside min..max is refused with refusalMessage
  None,     // any value
};

struct OptionField {
  std::string_view name;                  // the field's own name
  int32_t ProcessingOptions::*member;     // where it lives
  int32_t defaultValue;                   // the fresh-installation value
  OptionRule rule;
  int32_t min;
  int32_t max;
  std::string_view refusalMessage;        // for OptionRule::Refuse
  int controlId;                          // dialog control id, 0 for none
  std::string_view label;                 // dialog label
  OptionDialog dialog = OptionDialog::None;  // the dialog that holds controlId
};

using PO = ProcessingOptions;
inline constexpr int kOptionFieldCount = 33;

// Every field in options-file order.
inline constexpr std::array<OptionField, kOptionFieldCount> kOptionFields{{
    {"letterboxCrop", &PO::letterboxCrop, 0, OptionRule::Flag, 0, 1, {}, 1003, "Crop 4:3 to 16:9 Letterbox", OptionDialog::Options},
    {"letterboxSqueeze", &PO::letterboxSqueeze, 0, OptionRule::Flag, 0, 1, {}, 1002, "Squeeze 16:9 to Letterbox", OptionDialog::Options},
    {"deinterlace", &PO::deinterlace, 0, OptionRule::Flag, 0, 1, {}, 1005, "DeInterlace Where Motion is Present", OptionDialog::Options},
    {"showMotionMask", &PO::showMotionMask, 0, OptionRule::Flag, 0, 1, {}, 1012, "Show Motion Detector Mask", OptionDialog::Advanced},
    {"showLineMask", &PO::showLineMask, 0, OptionRule::Flag, 0, 1, {}, 1018, "Show Line Detector Mask", OptionDialog::Advanced},
    {"lineDetector", &PO::lineDetector, 0, OptionRule::Flag, 0, 1, {}, 1013, "Line Detector On", OptionDialog::Advanced},
    {"motionSensitivity", &PO::motionSensitivity, 50, OptionRule::Clamp, 0, 1000, {}, 1014, "Motion Detector Sensitivity:", OptionDialog::Advanced},
    {"reverseFieldOrder", &PO::reverseFieldOrder, 0, OptionRule::Flag, 0, 1, {}, 0, {}},
    {"reserved8", &PO::reserved8, 0, OptionRule::None, 0, 0, {}, 0, {}},
    {"reserved9", &PO::reserved9, 3, OptionRule::None, 0, 0, {}, 0, {}},
    {"redBoost", &PO::redBoost, 0, OptionRule::Flag, 0, 1, {}, 1016, "Red Boost", OptionDialog::Options},
    {"redBoostAmount", &PO::redBoostAmount, 7, OptionRule::Clamp, 1, 100, {}, 1017, "Red Boost Amount", OptionDialog::Advanced},
    {"addGrain", &PO::addGrain, 0, OptionRule::Flag, 0, 1, {}, 1015, "Add Grain", OptionDialog::Options},
    {"grainAmount", &PO::grainAmount, 4, OptionRule::Clamp, 1, 100, {}, 1016, "Grain Amount", OptionDialog::Advanced},
    {"remove2332", &PO::remove2332, 0, OptionRule::Flag, 0, 1, {}, 1023, "Remove 2:3:3:2 pulldown to make 24P", OptionDialog::Edit24p},
    {"output23976", &PO::output23976, 1, OptionRule::Flag, 0, 1, {}, 1038, "Output 23.976 exact", OptionDialog::Edit24p},
    {"add32", &PO::add32, 0, OptionRule::Flag, 0, 1, {}, 1025, "Convert 24P to 60i with 3:2 pulldown", OptionDialog::Edit24p},
    {"add2332", &PO::add2332, 0, OptionRule::Flag, 0, 1, {}, 1026, "Convert 24P to 60i with 2:3:3:2 pulldown", OptionDialog::Edit24p},
    {"flickerRemoval", &PO::flickerRemoval, 0, OptionRule::Refuse, 0, 4, "Flicker Removal must be 0-4", 1027, "Flicker Removal", OptionDialog::Edit24p},
    {"blurLines", &PO::blurLines, 0, OptionRule::Flag, 0, 1, {}, 1019, "Blur horizontal lines on motion", OptionDialog::Advanced},
    {"audioDelayFrames", &PO::audioDelayFrames, 0, OptionRule::None, 0, 0, {}, 1033, "Delay Audio", OptionDialog::Edit24p},
    {"userSelectsCompression", &PO::userSelectsCompression, 0, OptionRule::Flag, 0, 1, {}, 1034, "User selects compression", OptionDialog::Advanced},
    {"convert60iTo24p", &PO::convert60iTo24p, 0, OptionRule::Flag, 0, 1, {}, 1029, "Convert 60i to 24P", OptionDialog::Edit24p},
    {"remove32", &PO::remove32, 0, OptionRule::Flag, 0, 1, {}, 1028, "Remove 3:2 pulldown to make 24P", OptionDialog::Edit24p},
    {"filmMotion24", &PO::filmMotion24, 0, OptionRule::Flag, 0, 1, {}, 1039, "Use 24P Film Motion", OptionDialog::Options},
    {"yuvProcessing", &PO::yuvProcessing, 0, OptionRule::Flag, 0, 1, {}, 1036, "Use YUV processing", OptionDialog::Advanced},
    {"userSelectsOutputFolder", &PO::userSelectsOutputFolder, 0, OptionRule::Flag, 0, 1, {}, 1038, "User selects output folder", OptionDialog::Advanced},
    {"alwaysMakeQuickTime", &PO::alwaysMakeQuickTime, 0, OptionRule::Flag, 0, 1, {}, 1035, "Always make Quicktime", OptionDialog::Advanced},
    {"blurAmount", &PO::blurAmount, 1, OptionRule::Refuse, 1, 3, "Blur Amount must be 1, 2 or 3", 1037, "Amount", OptionDialog::Advanced},
    {"twoPassRemoval", &PO::twoPassRemoval, 0, OptionRule::Flag, 0, 1, {}, 1039, "2-pass Pulldown Removal", OptionDialog::Edit24p},
    {"resizeEnabled", &PO::resizeEnabled, 0, OptionRule::Flag, 0, 1, {}, 1045, " Resize to", OptionDialog::Advanced},
    {"resizeWidth", &PO::resizeWidth, 1440, OptionRule::None, 0, 0, {}, 1041, "H  x", OptionDialog::Advanced},
    {"resizeHeight", &PO::resizeHeight, 1080, OptionRule::None, 0, 0, {}, 1042, "V", OptionDialog::Advanced},
}};

}  // namespace kelvo
