// Feeding the MPEG-2 video decoder: nextVideoPayload finds the next stretch of video
// elementary stream and frames it with the reader's read and end pointers.
//
// - Elementary stream: the file's blocks as they are.
// - Program stream: start codes are searched; packs, navigation data, MPEG audio and other
//   streams are passed over; private stream 1 audio goes to the audio output (see
//   mpeg_audio_output.h); the payload of the next video PES packet (stream 0xE0) is handed out.
// - Transport stream: the payload of the next packet on the video PID, without the PES headers
//   it holds. Packets with the error indicator, without payload or on other PIDs are skipped.
//
// Every length the stream states is checked against the bytes its packet holds before it is
// used; a packet that does not hold what it says is passed over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

class MpegAudioOutput;
class MpegStreamReader;
struct MpegStreamState;

// nextVideoPayload's result when a track's destination could not be made (the worker's end
// code 90).
inline constexpr int64_t kMpegTrackFileFailed = -1;

// The next video payload, by state.streamForm. Returns its size (the bytes between
// reader.readPtr() and reader.endPtr()), 0 at the end of the data, or kMpegTrackFileFailed.
// audio may be null: private-stream audio is then only classified.
int64_t nextVideoPayload(MpegStreamReader& reader, MpegStreamState& state, MpegAudioOutput* audio);

// The two forms on their own (nextVideoPayload picks one).
int64_t nextProgramStreamPayload(MpegStreamReader& reader, MpegStreamState& state,
                                 MpegAudioOutput* audio);
int64_t nextTransportStreamPayload(MpegStreamReader& reader, MpegStreamState& state);

// Private stream 1 (behind a PES header already read): the sub-stream id and its data, size
// bytes at data, with room for one byte in front of data. Returns false when the audio output
// could not start a track.
bool takePrivateStream1(uint8_t* data, size_t size, MpegStreamState& state, MpegAudioOutput* audio);

}  // namespace kelvo
