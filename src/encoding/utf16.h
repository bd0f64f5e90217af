// Moved to codecs/utf16.h with the rest of the leaf codecs; this forwarder
// goes once the branches that include it have moved.
#include "codecs/utf16.h"
