// TextEscaper: the escaper object that every markup writer and formatter
// owns, and that the translation table uses for its entity-escaped keys.
#ifndef RYXTEXT_ESCAPING_TEXT_ESCAPER_H_
#define RYXTEXT_ESCAPING_TEXT_ESCAPER_H_

#include <ryxtext/strings.h>

#include <new>

#include "core/object.h"

namespace ryx {

// Each operation writes a new result into `out` (replacing what it held)
// and leaves `text` unchanged; `out` and `text` may be the same value.
// kResultOk, or kOutOfMemory with `out` unchanged. Answers IUnknown only.
// Thread safety: escapers hold no state; any thread, concurrently.
class TextEscaper : public ObjectImpl<> {
 public:
  // out = text in escaped form.
  virtual tresult escape(String& out, const String& text) = 0;
  // out = text in escaped form as 8-bit text.
  virtual tresult escapeToCString(CString& out, const String& text) = 0;
  // out = text with its references replaced by their characters.
  virtual tresult unescape(String& out, const String& text) = 0;

 protected:
  TextEscaper() = default;
  ~TextEscaper() override = default;
};

// Creates the objects that own an escaper, the markup writers and the
// document formatters; each makes this a friend, so that its constructor,
// which takes over the escaper's reference, stays private.
// Thread safety: holds nothing; any thread.
struct EscaperOwners {
  // A new `Made` built from `arguments` and then `escaper` (a new escaper
  // with one reference, or null); null when either allocation failed, and
  // then the escaper is released.
  template <class Made, class Escaper, class... Arguments>
  static Made* create(Escaper* escaper, Arguments... arguments) {
    if (!escaper) return nullptr;
    Made* made = new (std::nothrow) Made(arguments..., escaper);
    if (!made) escaper->release();
    return made;
  }
};

}  // namespace ryx

#endif  // RYXTEXT_ESCAPING_TEXT_ESCAPER_H_
