// ryxtext translation: the table of user-interface translations, filled
// from GNU gettext MO catalogs or entry by entry, with variables expanded
// inside translations.
//
// Keys are 8-bit and ASCII-safe: the untranslated text in its XML-escaped
// form ("&lt;" for "<", "&#233;" for U+00E9). Each key holds one or more
// translations that differ by context. A catalog's source string gives the
// context in one of two forms: "[Context]Key", or gettext's own
// "Context\x04Key" as msgctxt writes it; a plural entry is keyed by its
// singular form, translated by its first form, and keeps its other forms
// for IPluralTranslationTable.
//
// A catalog's key that cannot be in the escaped form (it holds a byte of
// 0x80 or more, "<", ">", "\"", "'", a control character, or an "&" that
// does not begin a reference "&name;", "&#N;" or "&#xH;") is taken as the
// UTF-8 text of an ordinary gettext catalog and stored in its escaped form,
// so that translate() of that text finds it. Every other key is stored as
// the catalog holds it ("Tom &amp; Jerry" stays, and translate() of
// "Tom & Jerry" finds it).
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
  // An entry was added: its context (empty when none), its key as the
  // table stores it (escaped when the catalog's was not in the escaped
  // form, see translation.h's header comment), and its translation as the
  // catalog holds it (references read back, variables not expanded; the
  // first form of a plural entry). The values live for the call only.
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
  // stands at the catalog's first byte (its offsets count from there; the
  // catalog may follow other data), must be seekable and is not retained,
  // and adds each entry with a non-empty source and translation as
  // addTranslation does (keys as the header comment says), calling
  // `listener` (may be null) for each. The header entry (empty source) is
  // skipped, but its Plural-Forms line gives the plural rule of the
  // catalog's entries. Translations are UTF-8 with XML references, which
  // are read back. The catalog is read to the stream's end; memory and
  // time stay within a small multiple of its size (see SECURITY.md).
  // kResultOk; kInvalidArgument for a null or unseekable stream (nothing is
  // read); kResultFailed when the catalog is malformed, its counts, offsets
  // or lengths reach beyond the stream's bytes, or its strings together
  // are more than twice the catalog's size (nothing is added); kOutOfMemory
  // when an entry cannot be stored (the entries before it stay).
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

// Plural forms, answered by the library's translation table object (ask it
// with queryInterface; the pointer holds a reference like any query). A
// catalog's plural entry keeps every form; its header's Plural-Forms rule
// ("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : ...);", gettext's
// subset of C, evaluated over unsigned 64-bit counts) says which form a
// count takes. A catalog without a rule, or whose rule does not parse or
// is hostile (too deep, too long, a constant above 2^32 - 1), has
// gettext's default, nplurals=2; plural=(n != 1); a count for which the
// rule divides by zero takes the default's form; a form number not below
// nplurals is form 0. A plural entry keeps at most 16 forms. An entry
// added by addTranslation has one form and the default rule; a catalog
// entry without plural forms has one form and its catalog's rule.
// Thread safety: one thread at a time, as the table.
struct IPluralTranslationTable : IUnknown {
  // out = the form for `count` of the translation of `singular` in
  // `context` (the item chosen as translate() chooses it; the key is the
  // escaped singular). kResultOk when the entry is found and has that
  // form, not empty; otherwise (no such entry, or a form the catalog lacks
  // or left empty) out = `singular` when count is 1 and `plural` in every
  // other case, with variables expanded, and kResultFalse (as
  // gettext's ngettext falls back). kInvalidArgument for a null out;
  // kOutOfMemory leaves out unchanged.
  virtual tresult translatePlural(String* out, const CString* context, const String* singular, const String* plural,
                                  uint64_t count) = 0;
  // As translatePlural with the key given as it is stored, as
  // translateCString takes it; the fallback texts are taken as ASCII (each
  // byte one unit). Same results.
  virtual tresult translatePluralCString(String* out, const CString* context, const CString* singular,
                                         const CString* plural, uint64_t count) = 0;
  // out = form `index` (0 is the translation itself) of the item of `key`
  // whose context is exactly `context` (empty: the item without one), with
  // variables expanded as stored; an empty form the catalog holds gives
  // the empty string. kResultOk; kResultFalse when there is no such item
  // or form (out is then unchanged), also when out of memory;
  // kInvalidArgument for a null out.
  virtual tresult getForm(String* out, const CString* context, const CString* key, int32_t index) = 0;

  static constexpr UID iid = {0x3649AEB8, 0x1E28, 0x4319, {0x9E, 0x0A, 0x00, 0x96, 0xC2, 0xE8, 0x3D, 0x20}};
};

// A new empty table (owned, one reference); null when out of memory.
// Thread-safe.
RYXTEXT_API ITranslationTable* CreateTranslationTable();

#endif  // RYXTEXT_TRANSLATION_H_
