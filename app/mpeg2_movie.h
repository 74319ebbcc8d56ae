// The open MPEG-2 source of the engine: its one video worker (a process has at most one), and
// opening and closing a source through it.
#pragma once

#include <functional>
#include <string>

#include "containers/mpeg2/mpeg2_worker.h"

namespace kelvo {

class CQuickTime;

// The process's MPEG-2 video worker.
Mpeg2Worker& mpeg2Worker();

// How openMpeg2Movie waits for the worker's first run: it returns once done() is true. Null (the
// default) joins the worker. A front end that opens on a thread with an event loop waits with
// the loop running, so a message the worker raises meanwhile can be shown.
using Mpeg2OpenWait = std::function<void(const std::function<bool()>& done)>;
void setMpeg2OpenWait(Mpeg2OpenWait wait);

// Opens path as an MPEG-2 stream: the worker's first run finds the stream's form and its first
// sequence header, counts the frames and shows the first picture. Sets the frame rate the job
// checks use. 1, or 0 after its message.
int openMpeg2Movie(CQuickTime& engine, const std::string& path);
// Stops the worker (with its "Click OK to load/close MPEG" when one runs) and closes the files.
void closeMpeg2Movie();

}  // namespace kelvo
