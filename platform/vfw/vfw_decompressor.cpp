// The AVI decompressor: compressed AVI frames into bottom-up B, G, R(, x) bitmaps.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/movie/av_support.h"
#include "platform/vfw/vfw_codec.h"

namespace kelvo {

struct VfwDecompressor::Impl {
  VfwFormat input;
  bool uncompressed = false;  // 24/32-bit RGB stored as it is
  bool begun = false;
  int outBits = 24;
  int width = 0;
  int height = 0;  // rows, always positive
  bool draining = false;  // the stream's last sample has been sent
  // An uncompressed stream's sample between decompressSend and decompressReceive.
  std::vector<uint8_t> held;
  bool holding = false;
  bool packetHeld = false;  // packet holds a sample the decoder could not take yet
  av::CodecContextPtr ctx;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer inputBuffer;
  av::Converter converter;
};

namespace {

// Bytes of one row of a bitmap of the given depth.
size_t rowSize(int width, int bits) { return static_cast<size_t>(width) * (bits / 8); }

// Copies an uncompressed sample (bottom-up unless its height was negative) into a bottom-up
// bitmap of outBits, adding or dropping the fourth byte.
int copyUncompressed(const VfwFormat& in, int width, int height, int outBits, const uint8_t* data,
                     size_t size, uint8_t* dst) {
  const int inBpp = in.bitCount / 8;
  const size_t inRow = rowSize(width, in.bitCount);
  if (size < inRow * height) return kErrCodecFailed;
  const int outBpp = outBits / 8;
  const bool topDown = in.height < 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = data + inRow * (topDown ? height - 1 - y : y);
    uint8_t* d = dst + rowSize(width, outBits) * y;
    if (inBpp == outBpp) {
      std::memcpy(d, s, inRow);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      d[x * outBpp] = s[x * inBpp];
      d[x * outBpp + 1] = s[x * inBpp + 1];
      d[x * outBpp + 2] = s[x * inBpp + 2];
      if (outBpp == 4) d[x * 4 + 3] = 0;
    }
  }
  return kNoErr;
}

}  // namespace

VfwDecompressor::VfwDecompressor() = default;
VfwDecompressor::~VfwDecompressor() = default;

int VfwDecompressor::open(FourCC handler, const VfwFormat& input) {
  close();
  av::quietLibraryLog();
  if (input.width <= 0 || input.height == 0 || input.width > 16384 || std::abs(input.height) > 16384)
    return kErrBadParam;
  auto impl = std::make_unique<Impl>();
  impl->input = input;
  impl->width = input.width;
  impl->height = std::abs(input.height);
  const bool rgbCode = input.compression.isZero() || input.compression == FourCC("DIB ") ||
                       input.compression == FourCC("RGB ");
  if (rgbCode && (input.bitCount == 24 || input.bitCount == 32)) {
    impl->uncompressed = true;
    impl_ = std::move(impl);
    return kNoErr;
  }
  AVCodecID id = av::riffCodecId(input.compression);
  if (id == AV_CODEC_ID_NONE) id = av::riffCodecId(handler);
  if (id == AV_CODEC_ID_NONE) return kErrNoCodec;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return kErrNoCodec;
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  AVCodecContext* c = impl->ctx.get();
  c->width = impl->width;
  c->height = impl->height;
  c->codec_tag = input.compression.isZero() ? handler.value() : input.compression.value();
  c->bits_per_coded_sample = input.bitCount;
  if (!input.extraData.empty()) {
    c->extradata = static_cast<uint8_t*>(av_mallocz(input.extraData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata) return kErrOutOfMemory;
    std::memcpy(c->extradata, input.extraData.data(), input.extraData.size());
    c->extradata_size = static_cast<int>(input.extraData.size());
  }
  av::useSliceThreads(c, codec);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

int VfwDecompressor::decompressBegin(int outputBitCount) {
  if (!impl_) return kErrNoCodec;
  if (outputBitCount != 24 && outputBitCount != 32) return kErrBadParam;
  impl_->outBits = outputBitCount;
  impl_->begun = true;
  restartStream();
  return kNoErr;
}

namespace {

// A refused sample is bad data, whatever the library calls it.
int sendResult(int averror) {
  if (averror >= 0) return kNoErr;
  return av::mapError(averror) == kErrBadParam ? kErrCodecFailed : av::mapError(averror);
}

bool usableSample(const uint8_t* data, size_t size) {
  return data && size > 0 && size <= static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE;
}

}  // namespace

int VfwDecompressor::decompress(const uint8_t* data, size_t size, uint8_t* dst) {
  if (!impl_ || !impl_->begun) return kErrBadParam;
  Impl& s = *impl_;
  if (!dst || !usableSample(data, size)) return kErrBadParam;
  if (s.uncompressed) return copyUncompressed(s.input, s.width, s.height, s.outBits, data, size, dst);
  const int err =
      av::decodeOnePicture(s.ctx.get(), s.packet.get(), s.inputBuffer, data, size, s.frame.get());
  if (err != kNoErr) return err;
  return convertPicture(dst);
}

int VfwDecompressor::decompressSend(const uint8_t* data, size_t size) {
  if (!impl_ || !impl_->begun || impl_->draining) return kErrBadParam;
  Impl& s = *impl_;
  if (!usableSample(data, size)) return kErrBadParam;
  if (s.uncompressed) {
    if (s.holding) return kErrBadParam;  // one picture at a time: receive it first
    s.held.assign(data, data + size);
    s.holding = true;
    return kNoErr;
  }
  if (s.packetHeld) return kErrBadParam;  // the decoder has not taken the last sample yet
  int err = s.inputBuffer.fill(s.packet.get(), data, size);
  if (err != kNoErr) return err;
  err = avcodec_send_packet(s.ctx.get(), s.packet.get());
  if (err == AVERROR(EAGAIN)) {
    // A picture waits to be taken first; the sample goes in on the next decompressReceive.
    s.packetHeld = true;
    return kNoErr;
  }
  av_packet_unref(s.packet.get());
  return sendResult(err);
}

int VfwDecompressor::decompressReceive(uint8_t* dst, bool& ready) {
  ready = false;
  if (!impl_ || !impl_->begun || !dst) return kErrBadParam;
  Impl& s = *impl_;
  if (s.uncompressed) {
    if (!s.holding) return kNoErr;
    s.holding = false;
    const int err =
        copyUncompressed(s.input, s.width, s.height, s.outBits, s.held.data(), s.held.size(), dst);
    ready = err == kNoErr;
    return err;
  }
  int got = avcodec_receive_frame(s.ctx.get(), s.frame.get());
  if (s.packetHeld && (got >= 0 || got == AVERROR(EAGAIN))) {
    const int sent = avcodec_send_packet(s.ctx.get(), s.packet.get());
    if (sent != AVERROR(EAGAIN)) {
      s.packetHeld = false;
      av_packet_unref(s.packet.get());
      if (sent < 0) {
        av_frame_unref(s.frame.get());
        return sendResult(sent);
      }
      if (got == AVERROR(EAGAIN)) got = avcodec_receive_frame(s.ctx.get(), s.frame.get());
    }
  }
  if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return kNoErr;
  if (got < 0) return kErrCodecFailed;
  const int err = convertPicture(dst);
  ready = err == kNoErr;
  return err;
}

int VfwDecompressor::decompressDrain() {
  if (!impl_ || !impl_->begun) return kErrBadParam;
  Impl& s = *impl_;
  if (s.draining) return kNoErr;
  if (s.packetHeld) return kErrBadParam;  // take the waiting pictures first
  s.draining = true;
  if (s.uncompressed) return kNoErr;
  const int err = avcodec_send_packet(s.ctx.get(), nullptr);
  return err < 0 && err != AVERROR_EOF ? av::mapError(err) : kNoErr;
}

int VfwDecompressor::convertPicture(uint8_t* dst) {
  Impl& s = *impl_;
  AVFrame* f = s.frame.get();
  av::Converter::Params p;
  p.srcW = f->width;
  p.srcH = f->height;
  p.srcFmt = static_cast<AVPixelFormat>(f->format);
  p.srcFullRange = av::isFullRange(p.srcFmt, f->color_range);
  p.dstW = s.width;
  p.dstH = s.height;
  p.dstFmt = s.outBits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
  p.dstFullRange = 1;
  p.colorspace = av::swsColorspace(f->colorspace);
  int err = s.converter.configure(p);
  if (err == kNoErr) {
    // Decoded pictures are top-down; write the bottom row first.
    const int row = static_cast<int>(rowSize(s.width, s.outBits));
    uint8_t* dstData[4] = {dst + static_cast<size_t>(row) * (s.height - 1), nullptr, nullptr, nullptr};
    const int dstStride[4] = {-row, 0, 0, 0};
    err = s.converter.convert(f->data, f->linesize, dstData, dstStride);
  }
  av_frame_unref(f);
  return err;
}

void VfwDecompressor::decompressEnd() {
  if (!impl_) return;
  impl_->begun = false;
  restartStream();
}

void VfwDecompressor::restartStream() {
  Impl& s = *impl_;
  // A drained decoder takes samples again only after a flush.
  if (s.ctx) avcodec_flush_buffers(s.ctx.get());
  s.draining = false;
  s.holding = false;
  if (s.packetHeld) av_packet_unref(s.packet.get());
  s.packetHeld = false;
}

void VfwDecompressor::close() { impl_.reset(); }

size_t VfwDecompressor::outputSize() const {
  return impl_ ? rowSize(impl_->width, impl_->outBits) * impl_->height : 0;
}

}  // namespace kelvo
