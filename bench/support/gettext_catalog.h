// The message catalogs of the translation benches: UI-like keys, their .po
// text, and msgfmt making the .mo file in a folder of its own laid out as
// gettext looks for it (FOLDER/C.utf8/LC_MESSAGES/DOMAIN.mo); and the
// timed loops that look every key up, through a table and through gettext.
#ifndef RYXTEXT_BENCH_SUPPORT_GETTEXT_CATALOG_H_
#define RYXTEXT_BENCH_SUPPORT_GETTEXT_CATALOG_H_

#include <libintl.h>
#include <ryxtext/ryxtext.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// UI-like texts of varied length and varied first and last bytes.
inline std::string keyText(int i) {
  static const char* const kVerbs[] = {"Open", "Save", "Close", "Print", "Export", "Import", "Delete", "Rename",
                                       "Show", "Hide", "Sort",  "Copy",  "Paste",  "Undo",   "Redo",   "Find"};
  static const char* const kObjects[] = {"the file",        "all documents", "this page",   "selected rows",
                                         "the preferences", "recent items",  "the toolbar", "a new window",
                                         "bookmarks",       "the history",   "spelling",    "the margins"};
  static const char* const kEnds[] = {"", "...", " now", " later?", " for %s", " (%d items)", " again", ":"};
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s %s %d%s", kVerbs[i % 16], kObjects[(i / 16) % 12], i, kEnds[(i / 7) % 8]);
  return buffer;
}

// `text` as a .po string.
inline std::string poQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

// The .po entry of a key and its translation.
inline std::string poEntry(const std::string& key, const std::string& translation) {
  return "#, no-c-format\nmsgid " + poQuoted(key) + "\nmsgstr " + poQuoted(translation) + "\n\n";
}

// What msgfmt made.
struct MoFile {
  std::string folder;  // the folder to bind the domain to; removed by remove()
  std::string path;    // the catalog
  std::string bytes;   // its contents

  void remove() const { std::system(("rm -rf '" + folder + "'").c_str()); }
};

// Compiles `po` with `msgfmt` into a new folder under /tmp as DOMAIN.mo;
// exits naming `program` when that fails.
inline MoFile makeMoFile(const std::string& po, const char* msgfmt, const char* domain, const char* program) {
  MoFile made;
  std::string folder = "/tmp/ryxtext-" + std::string(program) + "-XXXXXX";
  if (!mkdtemp(folder.data())) std::exit(1);
  made.folder = folder;
  std::string messages = folder + "/C.utf8/LC_MESSAGES";
  std::string source = folder + "/catalog.po";
  made.path = messages + "/" + domain + ".mo";
  std::ofstream(source) << po;
  std::string command = "mkdir -p '" + messages + "' && " + msgfmt + " -o '" + made.path + "' '" + source + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "%s: msgfmt failed\n", program);
    std::exit(1);
  }
  std::ifstream in(made.path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  made.bytes = bytes.str();
  return made;
}

// How many of `keys` the table translates (translateCString, no context).
inline size_t lookUpAll(ITranslationTable* table, const std::vector<std::string>& keys) {
  size_t found = 0;
  CString context;
  String out;
  for (const std::string& key : keys) {
    CString keyValue(key.c_str());
    found += table->translateCString(&out, &context, &keyValue) == kResultOk;
  }
  return found;
}

// How many of `keys` gettext translates in `domain`.
inline size_t dcgettextAll(const char* domain, const std::vector<std::string>& keys) {
  size_t found = 0;
  for (const std::string& key : keys) found += dcgettext(domain, key.c_str(), LC_MESSAGES) != key.c_str();
  return found;
}

}  // namespace bench

#endif  // RYXTEXT_BENCH_SUPPORT_GETTEXT_CATALOG_H_
