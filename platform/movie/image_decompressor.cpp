// DecompressImage: one stored sample into a working image.
#include "platform/movie/av_support.h"
#include "platform/movie/image_codec.h"
#include "platform/movie/picture_output.h"

namespace kelvo {

struct ImageDecompressor::Impl {
  FourCC type;
  bool dv = false;
  av::CodecContextPtr ctx;
  av::FramePtr frame;
  av::PacketPtr packet;
  av::InputBuffer input;
  av::Converter converter;
};

ImageDecompressor::ImageDecompressor() = default;
ImageDecompressor::~ImageDecompressor() = default;

int ImageDecompressor::open(FourCC codecType, int width, int height, int threads) {
  close();
  av::quietLibraryLog();
  auto impl = std::make_unique<Impl>();
  impl->type = codecType;
  impl->dv = isDvCodecType(codecType);
  const AVCodecID id = impl->dv ? AV_CODEC_ID_DVVIDEO : av::movCodecId(codecType);
  if (id == AV_CODEC_ID_NONE) return kErrNoCodec;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return kErrNoCodec;
  impl->ctx.reset(avcodec_alloc_context3(codec));
  impl->frame.reset(av_frame_alloc());
  impl->packet.reset(av_packet_alloc());
  if (!impl->ctx || !impl->frame || !impl->packet) return kErrOutOfMemory;
  AVCodecContext* c = impl->ctx.get();
  c->codec_tag = codecType.value();
  if (width > 0 && height > 0) {
    c->width = width;
    c->height = height;
  }
  if (id == AV_CODEC_ID_RAWVIDEO) c->bits_per_coded_sample = 24;
  av::useSliceThreads(c, codec, threads);
  const int err = avcodec_open2(c, codec, nullptr);
  if (err < 0) return av::mapError(err);
  impl_ = std::move(impl);
  return kNoErr;
}

int ImageDecompressor::DecompressImage(const uint8_t* data, size_t size, WorkingImage& dst) {
  if (!impl_) return kErrNoCodec;
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
    return kErrBadParam;
  if (!usableWorkingImage(dst)) return kErrBadParam;
  Impl& s = *impl_;
  int err = av::decodeOnePicture(s.ctx.get(), s.packet.get(), s.input, data, size, s.frame.get());
  if (err != kNoErr) return err;
  err = pictureToWorkingImage(s.frame.get(), s.dv, s.converter, dst);
  av_frame_unref(s.frame.get());
  return err;
}

void ImageDecompressor::close() { impl_.reset(); }

bool ImageDecompressor::isOpen() const { return impl_ != nullptr; }

}  // namespace kelvo
