// String operations whose subsystems are not built yet. Each answers
// kNotImplemented (or the "nothing" result of its kind) until it moves to
// the file that implements it.
#include "strings/unicode_string.h"

namespace ryx {

}  // namespace ryx
