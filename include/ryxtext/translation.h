// ryxtext translation: the table of user-interface translations, filled
// from GNU gettext MO catalogs or entry by entry, with variables expanded
// inside translations.
//
// Keys are 8-bit and ASCII-safe: the untranslated text in its XML-escaped
// form ("&lt;" for "<", "&#233;" for U+00E9). Each key holds one or more
// translations that differ by context. A catalog's source string gives the
// context in one of two forms: "[Context]Key", or gettext's own
// "Context\x04Key" as msgctxt writes it; a plural entry is keyed by its
// singular form and translated by its first form.
//
// Variables: "$NAME" (a run of ASCII letters, possibly empty) inside a
// translation is replaced by the value of the variable NAME when the
// translation is added or loaded, "$$" by one "$"; an undefined name stays as
// written. Define variables before the translations that use them.
#ifndef RYXTEXT_TRANSLATION_H_
#define RYXTEXT_TRANSLATION_H_

#include <ryxtext/core.h>
#include <ryxtext/strings.h>

// The caller's receiver of the entries a catalog holds, called by
// ITranslationTable::load once per entry it adds, in file order. The table
// ignores the result, never retains the listener and never asks it for an
// interface.
// Thread safety: called on the thread that runs load.
struct ITranslationListener : IUnknown {
  // An entry was added: its context (empty when none), its key, and its
  // translation as the catalog holds it (references read back, variables
  // not expanded). The values live for the call only.
  virtual tresult translationLoaded(const CString* context, const CString* key, const String* text) = 0;

  static constexpr UID iid = {0xC3ED6B01, 0xE6AC, 0x4BC7, {0x8C, 0x96, 0x5F, 0xBA, 0xFF, 0x42, 0x7F, 0xFB}};
};

// Null CString and String pointers count as the empty text everywhere.
// The table only grows; a later translation of a key and context replaces
// the earlier one.
// Thread safety: one thread at a time; only the reference count is atomic.
struct ITranslationTable : IUnknown {
  // Defines the variable `name` as `value`. A name that is already defined
  // keeps its first value (the new one is stored but never found).
  // kResultOk; kOutOfMemory when it cannot be stored (nothing changes).
  virtual tresult setVariable(const CString* name, const String* value) = 0;
  // Stores `text`, with the variables defined now expanded, as the
  // translation of `key` in `context`, replacing the translation of an
  // equal key and context. kResultOk; kOutOfMemory when it cannot be stored
  // (the table is then as before).
  virtual tresult addTranslation(const CString* context, const CString* key, const String* text) = 0;
  // Reads a GNU gettext MO catalog (either byte order) from `stream`, which
  // stands at its first byte (the catalog's offsets count from there), must
  // be seekable and is not retained, and adds each
  // entry with a non-empty source and translation as addTranslation does,
  // calling `listener` (may be null) for each. The header entry (empty
  // source) is skipped. Translations are UTF-8 with XML references, which
  // are read back. kResultOk; kInvalidArgument for a null or unseekable
  // stream (nothing is read); kResultFailed when the catalog is malformed
  // or its counts, offsets or lengths reach beyond the stream's bytes
  // (nothing is added); kOutOfMemory when an entry cannot be stored (the
  // entries before it stay).
  virtual tresult load(IStream* stream, ITranslationListener* listener) = 0;
  // out = the translation of `key` in `context`: of the key's translations,
  // the first with that context when context is not empty and there are
  // several, otherwise the first one. An empty key gives the empty string
  // and kResultOk. A key not in the table gives the key itself (each byte
  // one unit) with variables expanded, and kResultFalse. kInvalidArgument
  // for a null out; kOutOfMemory leaves out unchanged.
  virtual tresult translateCString(String* out, const CString* context, const CString* key) = 0;
  // As translateCString with the key made from `text` by XML escaping (see
  // the header comment); a text not in the table gives itself with
  // variables expanded. kResultOk, found or not; kInvalidArgument for a
  // null out; kOutOfMemory leaves out unchanged.
  virtual tresult translate(String* out, const CString* context, const String* text) = 0;

  static constexpr UID iid = {0x3599536D, 0xCBE9, 0x4F6F, {0xA8, 0x20, 0x6E, 0xF2, 0x96, 0x68, 0x50, 0x0C}};
};

// A new empty table (owned, one reference); null when out of memory.
// Thread-safe.
RYXTEXT_API ITranslationTable* CreateTranslationTable();

#endif  // RYXTEXT_TRANSLATION_H_
