// Moved to codecs/text_encoding.h with the rest of the leaf codecs; this
// forwarder goes once the branches that include it have moved.
#include "codecs/text_encoding.h"
