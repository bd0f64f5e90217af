// ZlibInflater: decompresses zlib, gzip or raw deflate data.
#ifndef RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_
#define RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_

#include "core/sticky_failure.h"
#include "transform/zlib_transformer.h"

namespace ryx {

// inflate over the caller's input; finish is not needed, since the data
// carries its own end. After the stream end it consumes nothing more.
//
// inflate writes into a staging block of kStageSize bytes, which is handed
// out in the pieces the caller's output space takes: zlib handed 16 KiB
// output blocks copies each into its window and leaves its fast loop at
// every return, which costs a fifth of its time. While staged output is
// left after a call, the last input byte inflate took is not reported as
// consumed (the caller hands it again and it is skipped), so that a caller
// that stops once its input is used up - a writing transform stream - calls
// again until everything is out. The block is taken from the library heap
// at the first transform; a refusal fails the run as lack of memory.
// Thread safety: one thread at a time.
class ZlibInflater final : public ZlibTransformer<> {
 public:
  ZlibInflater() = default;

  // kResultOk while progress is made (output handed out, input consumed)
  // or the stream has ended; kResultFalse for corrupt data, a preset
  // dictionary or lack of memory (once the output inflate made before it is
  // handed out), for a call that can make no progress (input exhausted
  // before the stream end, or no output space), or when not open.
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  // Ends the stream; kResultOk.
  tresult close() override;

  // Bytes of the staging block.
  static constexpr uint32_t kStageSize = 192 * 1024;

 private:
  ~ZlibInflater() override;
  int initialise() override;
  int end() override { return inflateEnd(&stream_); }
  void resetStream() override;
  // Forgets staged output and the held-back byte.
  void clearStage();
  // inflate straight into the caller's space, for a call without space
  // while nothing is staged.
  tresult transformDirect(TransformBuffers* buffers, int32_t* consumed, int32_t* produced);

  uint8_t* stage_ = nullptr;  // kStageSize bytes from the library heap, or null
  uint32_t stageAt_ = 0;      // next staged byte to hand out; stageAt_ <= stageEnd_
  uint32_t stageEnd_ = 0;     // end of the staged output
  uint32_t held_ = 0;         // 0 or 1: input bytes inflate took but not yet reported consumed
  bool ended_ = false;        // inflate returned Z_STREAM_END
  StickyFailure failure_;     // inflate returned an error or the stage was refused; reported once the stage is empty
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSFORM_ZLIB_INFLATER_H_
