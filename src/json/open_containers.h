// OpenContainers: what both readers keep of the containers they are in:
// the kind of each (ContainerStack) and its name (NameStack), and the start
// and end calls that open and close one.
#ifndef RYXTEXT_JSON_OPEN_CONTAINERS_H_
#define RYXTEXT_JSON_OPEN_CONTAINERS_H_

#include "json/container_stack.h"
#include "json/handler_adapter.h"
#include "json/name_stack.h"

namespace ryx {

// Invariant: names() holds one entry per open container (the innermost
// last), plus the name of a member being read.
// Thread safety: one parse.
class OpenContainers {
 public:
  explicit OpenContainers(HandlerAdapter& handler) : handler_(handler) {}

  NameStack& names() { return names_; }
  int32_t depth() const { return containers_.depth(); }
  bool inObject() const { return containers_.inObject(); }

  // Opens a container named by the top entry of names(), which the caller
  // pushed: the start call with that name. False when it would be deeper
  // than kJsonMaxDepth or the call could not be made.
  bool open(bool object) {
    if (containers_.depth() >= kJsonMaxDepth || !containers_.push(object)) return false;
    Utf8View name = names_.top();
    if (object) {
      handler_.startObject(name);
    } else {
      handler_.startArray(name);
    }
    return !handler_.failed();
  }
  // Closes the innermost container (there is one): the end call with its
  // name, which is then dropped.
  bool close() {
    Utf8View name = names_.top();
    if (containers_.inObject()) {
      handler_.endObject(name);
    } else {
      handler_.endArray(name);
    }
    containers_.pop();
    names_.pop();
    return !handler_.failed();
  }

 private:
  HandlerAdapter& handler_;
  ContainerStack containers_;
  NameStack names_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_OPEN_CONTAINERS_H_
