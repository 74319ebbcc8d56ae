// The fixed texts the 24P editing loop shows, byte for byte.
#pragma once

namespace kelvo {

inline constexpr const char* kMsgNewGWorldPulldown =
    "NewGWorld Error\rDisplay depth is not 24 bits minimum\nOr out of memory\n";
inline constexpr const char* kMsgMaxCompressionSizePulldown =
    "GetMaxCompressionSize Error\rPossible problem: full (\"Recommended\") installation of QuickTime not done\n";
inline constexpr const char* kMsgProcessingGroup = "Processing frames %d-%d...";
inline constexpr const char* kMsgPreProcessingGroup = "Pre-Processing frames %d-%d...";
inline constexpr const char* kMsgCopySoundPulldown = "CopySound Error";
// Removal that writes the source's DV frames, when the user's compression makes other sizes.
inline constexpr const char* kMsgBlockSizeRemoval =
    "Warning: your selected compression does not produce data blocks\nthe same size as the source movie "
    "compression.\nThey must be the same for non-recompressed 2:3:3:2 conversion.";
// The same for 2:3:3:2 insertion.
inline constexpr const char* kMsgBlockSizeInsertion =
    "Warning: your User Selected Compression does not produce data blocks\nthe same size as the source movie "
    "compression.\nThey must be the same for non-recompressed 2:3:3:2 conversion.";

}  // namespace kelvo
