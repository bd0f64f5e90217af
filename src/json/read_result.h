// ReadResult: what a reader found, one record per parse (the kJsonRead*
// reasons of json.h and the byte offset of the stream where each was
// found). The first problem is kept: it is set where the problem is found,
// and what a reader does after a failure cannot overwrite it.
#ifndef RYXTEXT_JSON_READ_RESULT_H_
#define RYXTEXT_JSON_READ_RESULT_H_

#include <ryxtext/json.h>
#include <stdint.h>

namespace ryx {

// Thread safety: a plain value of one parse.
struct ReadResult {
  int32_t reason = kJsonReadOk;
  int64_t offset = 0;
  int64_t end = -1;  // just after the document, once it was read whole

  // Notes `why` at `where` unless a failure (or, for a note, anything) was
  // noted before; returns false, so that a failing step can return it.
  bool fail(int32_t why, int64_t where) {
    if (reason == kJsonReadOk || (isNote(reason) && !isNote(why))) {
      reason = why;
      offset = where;
    }
    return false;
  }
  bool failed() const { return reason != kJsonReadOk && !isNote(reason); }
  // The reasons that are notes of a read that went on, not failures.
  static bool isNote(int32_t why) { return why == kJsonReadNumberOutOfRange || why == kJsonReadReplaced; }
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_READ_RESULT_H_
