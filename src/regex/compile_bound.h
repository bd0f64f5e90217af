// CompileBound: keeps PCRE's pattern compiler, and its JIT compiler, within
// the calling thread's free stack.
#ifndef RYXTEXT_REGEX_COMPILE_BOUND_H_
#define RYXTEXT_REGEX_COMPILE_BOUND_H_

#include <stddef.h>
#include <stdint.h>

namespace ryx {

// PCRE's compiler recurses once per nesting level of a pattern (about 800
// bytes of stack a level in this build, on top of some 7 KiB for the call)
// and checks no stack of its own. What it offers is a process-wide hook,
// pcre_stack_guard (pcre16_stack_guard for the 16-bit library), called on
// entering each level; a nonzero answer fails the compile ("parentheses are
// too deeply nested"). A CompileBound installs both hooks (once; a hook
// found there before is kept and asked for every compile that is not the
// library's) and, for its scope, has them refuse the level that would take
// this thread's stack past its budget: the free stack less kReserve, or
// kUnknownBudget when the bounds are unknown.
//
// It also keeps the deepest level reached, from which jitFits() judges
// whether PCRE's JIT compiler, which recurses over the same nesting with no
// check either, may run: it took at most 0.7 of the pattern compiler's
// stack for the same pattern in every shape measured (nested groups,
// alternatives, assertions, atomic groups, case-insensitive runs; both
// libraries), so it is given 1.25 times that.
// Thread safety: a local of one call on one thread; the hooks themselves
// may run on any thread.
class CompileBound {
 public:
  // Bytes kept back below the deepest level admitted: one more level and
  // the leaf functions it calls (nothing of a compile was found deeper than
  // its last hook call), with several KiB to spare.
  static constexpr size_t kReserve = 8 * 1024;
  // What compiling may use when the stack's bounds are unknown (a stack of
  // the caller's own making).
  static constexpr size_t kUnknownBudget = 64 * 1024;

  CompileBound();
  ~CompileBound();
  CompileBound(const CompileBound&) = delete;
  CompileBound& operator=(const CompileBound&) = delete;

  // Whether the JIT compiler fits in what is left, after the compiles made
  // so far in this scope.
  bool jitFits() const { return deepest_ + deepest_ / 4 <= budget_; }
  // Bytes below the start of the scope that the deepest level took.
  size_t deepest() const { return deepest_; }

  // The hooks' test for a new level; false refuses it.
  bool admitLevel();

 private:
  uintptr_t start_;      // the stack position when the scope began
  size_t budget_;        // bytes below start_ that a level may reach
  size_t deepest_ = 0;   // the most bytes below start_ seen by a hook
  CompileBound* outer_;  // the thread's bound before this one (normally null)
};

}  // namespace ryx

#endif  // RYXTEXT_REGEX_COMPILE_BOUND_H_
