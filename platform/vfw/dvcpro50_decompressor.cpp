#include "platform/vfw/dvcpro50_decompressor.h"

#include "core/messages.h"
#include "core/result_codes.h"

namespace kelvo {

int Dvcpro50Decompressor::open(bool pal) {
  close();
  VfwFormat input;
  input.width = 720;
  input.height = pal ? 576 : 480;
  input.bitCount = 24;
  input.compression = FourCC("dv50");
  input.sizeImage = pal ? 288'000 : 240'000;
  if (vfw_.open(FourCC("dv50"), input) != kNoErr || vfw_.decompressBegin(32) != kNoErr) {
    vfw_.close();
    errorBox(kMsgNoDvcpro50Codec);
    return kErrNoCodec;
  }
  frameBytes_ = input.sizeImage;
  open_ = true;
  return kNoErr;
}

int Dvcpro50Decompressor::decode(const uint8_t* frame, size_t size, uint8_t* dst) {
  if (!open_ || !frame || !dst || size != frameBytes_) return kErrBadParam;
  return vfw_.decompress(frame, size, dst);
}

void Dvcpro50Decompressor::close() {
  if (open_) vfw_.decompressEnd();
  vfw_.close();
  open_ = false;
  frameBytes_ = 0;
}

}  // namespace kelvo
