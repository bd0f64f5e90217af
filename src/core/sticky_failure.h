// StickyFailure: the flag of a sink or a run that stops at its first
// failure. Once set it stays set until the owner resets it, so that every
// later step answers false without trying again, and the owner reports the
// failure once, at its end.
#ifndef RYXTEXT_CORE_STICKY_FAILURE_H_
#define RYXTEXT_CORE_STICKY_FAILURE_H_

namespace ryx {

// One byte, so that it takes the place of a bool field.
// Thread safety: none; the owner serialises every use.
class StickyFailure {
 public:
  bool failed() const { return failed_; }
  bool ok() const { return !failed_; }

  // Sets the flag; returns false, so that a step can end with
  // `return failure_.fail();`.
  bool fail() {
    failed_ = true;
    return false;
  }
  // Sets the flag when `succeeded` is false; returns ok() afterwards, which
  // is false too when an earlier step failed.
  bool check(bool succeeded) {
    if (!succeeded) failed_ = true;
    return !failed_;
  }
  // Clears the flag, for an owner that starts a new run.
  void reset() { failed_ = false; }

 private:
  bool failed_ = false;
};

static_assert(sizeof(StickyFailure) == 1, "a StickyFailure field replaces a bool");

}  // namespace ryx

#endif  // RYXTEXT_CORE_STICKY_FAILURE_H_
