// CreateRegularExpression in a build without PCRE (the Windows build when
// the target has none): there are no regular expressions, and the export
// says so with null, as for any object that cannot be made.
#include <ryxtext/regex.h>

RYXTEXT_API IRegularExpression* CreateRegularExpression() { return nullptr; }
