// The fixed texts of the job loop and of opening a movie, shown byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// Start commands.
inline constexpr std::string_view kTextOkOrCancelProcessOptions =
    "Please OK or Cancel Process Options";
inline constexpr std::string_view kTextCloseOrCancelProcessOptions =
    "Please Close or Cancel Process Options";
inline constexpr std::string_view kTextOkOrCancelAdvanced = "Please OK or Cancel Advanced Options";
inline constexpr std::string_view kTextOkOrCancel24p = "Please OK or Cancel 24P Editing Options";
inline constexpr std::string_view kTextPressStartBatch = "Press Start Batch to process all movies";
inline constexpr std::string_view kTextStopCurrentFirst = "Stop current process first";

// Source refusals of the batch loop.
inline constexpr std::string_view kTextYuvUncompressed =
    "YUV processing (in Advanced Options) cannot be used with\nuncompressed AVI source movie";
inline constexpr std::string_view kTextYuvVfw =
    "YUV processing (in Advanced Options) not supported\nwith VfW-compressed AVI's";
inline constexpr std::string_view kTextMxf30Fps =
    "Choose 2:3:3:2 pulldown removal for HVX200 .mxf files\nOr turn off 24P processing for file "
    "conversion only\n24P options have been turned off";
inline constexpr std::string_view kTextMxfFilmMotion =
    "24P film-motion not supported for MXF files, use the 24P Edit Options for MXF";
inline constexpr std::string_view kTextMxfTwoPass =
    "Cannot use 2 Pass pulldown removal with MXF files";

// End of an entry and of a job.
inline constexpr std::string_view kTextProcessingAborted = "Processing aborted";
inline constexpr std::string_view kTextProcessingCompletedOk = "Processing completed OK";
inline constexpr std::string_view kTextBatchWithErrors = "Batch processing completed with errors";
inline constexpr std::string_view kTextBatchAborted = "Batch processing aborted by user";
inline constexpr std::string_view kTextBatchEmpty = "Nothing to process - batch empty";
inline constexpr std::string_view kTextBatchOk = "Batch processing completed OK";
inline constexpr std::string_view kTextNewmovieMustBeRenamed =
    "newmovie must be renamed with File->SaveAs before further processing.";
inline constexpr const char* kTextRenameFailedFormat =
    "Could not rename %s to %s\nVolume is read-only or file may be in use\nby another application";
// Ours: Save As of a movie that is copied (any movie but a job's unsaved result), with the
// reason.
inline constexpr const char* kTextCopyFailedFormat = "Could not copy %s to %s: %s";

// Refusals and reports of our own around the batch's work files and outputs.
inline constexpr const char* kTextWorkFileSourceFormat =
    "%s is the work file of a batch that is running or was stopped; it is not processed.\n"
    "Rename it (or remove it) first";
inline constexpr const char* kTextWouldReplaceWaitingFormat =
    "The output %s would replace %s, a source still waiting to be processed; this entry is "
    "skipped";
inline constexpr const char* kTextWorkFileNotCreatedFormat =
    "Could not create a work file in %s: %s\nThe output folder must exist and be writable";
inline constexpr const char* kTextStoppedOutputKeptFormat =
    "The output made before the stop is kept as %s";
inline constexpr const char* kTextOutputNameTakenFormat =
    "%s already exists and is kept (only an earlier NEW output is replaced); the output is %s";
inline constexpr const char* kTextOutputNameMadeThisRunFormat =
    "%s is the output of an earlier file of this run; this file's output is %s";
inline constexpr const char* kTextNoFreeOutputNameFormat =
    "No free name was found for the output %s (the NEW and numbered names are taken); this "
    "entry is skipped";
inline constexpr std::string_view kTextNoOutputFolder =
    "User selects output folder is on but no output folder is set; nothing is processed.\n"
    "Choose an output folder, or turn the option off";

// Opening a movie.
inline constexpr std::string_view kTextEmptyPath = "Empty pathname: Could not open Movie";
inline constexpr const char* kTextCouldNotOpenFormat = "Could not open or read %s";
inline constexpr std::string_view kTextWelcomeMissing =
    "The welcome.jpg or awelcome.jpg file must copied into\nthe same folder as Kelvo or Osprel "
    "application.\n";
inline constexpr std::string_view kTextType1Avi =
    "Type 1 AVI detected. Please install and use the included\napplication dv.zip to convert to "
    "Type 2 AVI\n";
inline constexpr std::string_view kTextExtendedAvi =
    "Extended AVI detected-- Kelvo will show\nonly the first 5 minutes, but the entire \nmovie "
    "will be processed.\n";
inline constexpr std::string_view kTextOpenMovieFileError =
    "OpenMovieFile error: Could not open Movie";
inline constexpr std::string_view kTextNewMovieFromFileError =
    "NewMovieFromFile error: Could not open Movie";

// Ours: a mode step called on its own; it runs only inside the per-file driver.
inline constexpr std::string_view kTextStepOutsideDriver =
    "This processing step runs only as part of processing a movie";

// Shows text in a plain message box: every time, also during a batch, without marking the job
// failed (the end-of-job messages and "Processing aborted").
void showMessage(std::string_view text);

// printf-style formatting of one of the texts above with string arguments.
std::string formatText(const char* format, std::string_view a);
std::string formatText(const char* format, std::string_view a, std::string_view b);
std::string formatText(const char* format, std::string_view a, std::string_view b,
                       std::string_view c);

}  // namespace kelvo
