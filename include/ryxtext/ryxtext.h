// ryxtext: every public header.
#ifndef RYXTEXT_RYXTEXT_H_
#define RYXTEXT_RYXTEXT_H_

#include <ryxtext/caller_object.h>
#include <ryxtext/collections.h>
#include <ryxtext/core.h>
#include <ryxtext/encoding.h>
#include <ryxtext/json.h>
#include <ryxtext/memory.h>
#include <ryxtext/regex.h>
#include <ryxtext/streams.h>
#include <ryxtext/strings.h>
#include <ryxtext/transform.h>
#include <ryxtext/translation.h>
#include <ryxtext/writers.h>
#include <ryxtext/xml.h>

#endif  // RYXTEXT_RYXTEXT_H_
