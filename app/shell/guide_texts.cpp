#include "app/shell/guide_texts.h"

namespace kelvo {
namespace {

#define KELVO_HELP_SITE \
  " the help pages on the Quorvid web site, where further help, troubleshooting tips and answers " \
  "to frequently asked questions are kept."

constexpr const char* kTopics[kGuideTopicCount] = {
    // 0: start-up
    "Drop a Movie File into the Window. Or from the File menu, select File->Open.\r\n\r\n"
    "Kelvo opens QuickTime movies, MPEG-2 program streams (DVD), MPEG-2 Transport Streams (HDV), "
    "P2 MXF files and AVI files (DV-AVI, uncompressed and compressed AVI).",
    // 1: a document was opened
    "Player controls will open to show you the movie. Kelvo shows the movie frames at full "
    "resolution and with both fields, so interlaced footage shows its combing while it moves.\r\n\r\n"
    "Choose the processing you want in the Process Options window, then click Start.",
    // 2: the options dialog committed
    "To process one movie, click on Process->Start Process. Processing takes approximately ten "
    "minutes for each minute of material, depending on the options and the speed of the computer.\r\n\r\n"
    "To process several movies in one run, click on Batch.",
    // 3: a job finished, QuickTime output
    "After processing is complete, the player controls will allow you to view the processed "
    "footage.\r\n\r\nThe new movie has been saved to a temporary file called newmovie.mov. To save "
    "the new movie file to another file, click on File->SaveAs",
    // 4: export begins
    "The Export Movie popup will allow you to export to other file types.\r\n\r\n"
    "For DV output use the standard DV settings: NTSC 29.97 frames per second or PAL 25 frames "
    "per second, with 48KHz 16-bit stereo sound.",
    // 5: save, export or a job ended
    "For more assistance including troubleshooting tips and frequently asked questions, go to"
    KELVO_HELP_SITE,
    // 6: the batch window is shown
    "Batch Processing -  To process more than one file at a time, drag files into the batch "
    "window from your project folder. Then click Start Batch.\r\n\r\n"
    "Each new movie is saved with NEW in front of its name in the source folder: mymovie.avi "
    "becomes NEWmymovie.avi. With User Selects Output Folder, it keeps its name (mymovie.avi) in "
    "the folder you selected.",
    // 7 to 29: a check box became checked, in the help table's order
    "Crop 4:3 to 16:9 Letterbox - Use this option to crop a 4:3 picture to a 16:9 letterbox: "
    "black bars are put over the top and bottom of the frame.",
    "No Lettterbox - Use this option to keep the whole picture, without letterbox bars.",
    "Squeeze 16:9 to Letterbox - Use this option to squeeze an anamorphic 16:9 picture into a "
    "letterbox inside a 4:3 frame.",
    "Red Boost - Use this option to strengthen the reds, as film stock renders them. The amount "
    "is set in Advanced Options.",
    "Add Grain - Use this option to add simulated film grain. The amount is set in Advanced "
    "Options.",
    "DeInterlace - Use this option to make interlaced video progressive where it moves: still "
    "areas keep their full resolution, moving areas are rebuilt from one field.",
    "Use 24 fps Motion - Use this option to give 60i video the motion of 24-frame film: it is "
    "converted to 24P and straight back to 60i.",
    "Show Motion Detector Mask  - Use this to see where the motion detector finds motion; moving "
    "areas are marked in the output. For setting the sensitivity only.",
    "Show Line Detector Mask - Use this to see where the line detector finds fine horizontal "
    "lines. For checking the detector only.",
    "Line Detector On - Use this option to protect fine horizontal lines (titles, edges) from "
    "being taken for motion.",
    "Blur Horizontal Lines - Use this option to soften horizontal lines in moving areas, which "
    "reduces flicker. The amount is set beside it.",
    "Use YUV Processing - Use this option to process the frames in YUV, which keeps the colours "
    "of DV sources closest to the original.",
    "Resize to - Use this option to resize the output frames to the width and height given.",
    "Always Make Quicktime - Use this option to make a QuickTime movie even from an AVI source.",
    "User Selects Output Folder - Use this option to write the new movies into the folder given "
    "below instead of the source movie's folder.",
    "User Selects Compression - Use this option to choose the output compression yourself when "
    "processing starts.",
    "Convert 60i to 24P - Use this option to re-time 60i video to 24P frames.",
    "Remove 3:2 Pulldown to make 24P - Use this option to recover the 24P frames of footage shot "
    "in 24P with 3:2 pulldown.",
    "Remove 2:3:3:2 pulldown to make 24P - Use this option to recover the 24P frames of footage "
    "shot in 24P Advanced (2:3:3:2 pulldown).",
    "Output 23.976 Exact -  Use this option to make 23.976 frames per second output with 48000 Hz "
    "sound; without it the output is 24.000 frames per second with 48048 Hz sound.",
    "Convert 24P to 60i with 3:2 pulldown - Use this option to turn an edited 24P movie back into "
    "60i with 3:2 pulldown.",
    "Convert 24P to 60i with 2:3:3:2 pulldown - Use this option to turn an edited 24P movie back "
    "into 60i with 2:3:3:2 pulldown.",
    "2-Pass Removal - Use this option to search the whole clip first for one pulldown phase, then "
    "remove the pulldown with it.",
    // 30 to 36: an edit received the focus
    "Motion Detector Sensitivity - range 1-1000, default value = 50",
    "Grain Amount - range 0-10, default value = 4.",
    "Red Boost Amount, range 0-10 default value = 7.",
    "Blur Amount, range 0-3, default value = 2.",
    "Output Folder - enter the drive and folder you wish to use for output movies, or click "
    "Browse.",
    "Delay Audio - enter the number of 24P frames you wish to delay the audio. Use 2 for the "
    "DVX100, 0 for the DVX100A and other video sources",
    "Flicker Removal, range 0-4 default = 0.",
};

constexpr const char* kTopic3Avi =
    "After processing is complete, the player controls will allow you to view the processed "
    "footage.\r\n\r\nThe new movie has been saved to a temporary file called newmovie.avi. To save "
    "the AVI file to another file, click on File->SaveAs. If you need an Quicktime file, choose "
    "File->Export instead.";

#undef KELVO_HELP_SITE

}  // namespace

const char* guideText(int topic, bool aviWording) {
  if (topic < 0 || topic >= kGuideTopicCount) return "";
  if (topic == 3 && aviWording) return kTopic3Avi;
  return kTopics[topic];
}

}  // namespace kelvo
