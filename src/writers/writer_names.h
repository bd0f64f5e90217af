// The names and identifiers the document writers write themselves: element
// and attribute names, document type identifiers. Each is a constant string
// of the library, kept process-wide once first asked for.
#ifndef RYXTEXT_WRITERS_WRITER_NAMES_H_
#define RYXTEXT_WRITERS_WRITER_NAMES_H_

#include <ryxtext/strings.h>

namespace ryx {

enum class WriterName {
  // HTML
  kHtml,
  kHead,
  kTitle,
  kMeta,
  kStyle,
  kName,
  kHttpEquiv,
  kContent,
  kContentType,
  kHtmlPublicId,
  // DocBook
  kBook,
  kRefEntry,
  kRefMeta,
  kRefEntryTitle,
  kRefNameDiv,
  kRefName,
  kRefPurpose,
  kRefSect1,
  kDocBookPublicId,
  kDocBookSystemId,
  kCount,
};

// The constant string of `name`, borrowed until the library unloads; the
// empty value while memory for it runs out. Thread-safe.
const String& writerName(WriterName name);
// Its ASCII text.
const char* writerNameText(WriterName name);

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_WRITER_NAMES_H_
