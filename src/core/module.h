// Module lifetime: what runs when the library is loaded and unloaded.
//
// Load runs the static initialisers (the shared objects that they ask for
// are created then). Unload runs one teardown hook, from the shared object's
// finaliser, after the modules that depend on this one are gone. The hook
// calls the registered steps stage by stage, in stage order, the steps of
// one stage in reverse order of registration.
//
// The run-time destroys statics before the hook at exit but after it on
// dlclose, so a static whose end must be ordered is never a C++ object with
// a destructor: it registers a step here instead (and the library's code
// avoids static destructors altogether).
#ifndef RYXTEXT_CORE_MODULE_H_
#define RYXTEXT_CORE_MODULE_H_

namespace ryx::module {

enum class TeardownStage {
  kEmptyString,       // the module's reference to the shared empty string
  kConstantStrings,   // the constant-string table
  kConstantCStrings,  // the constant 8-bit string table
  kStaticValues,      // static String and CString values taken at load
  kStaticObjects,     // process-wide objects (the Unicode utilities)
  kPlatform,          // the platform layer's services (collators, converters, the "C" locale)
  kLocks,             // the locks of the shared tables
  kCount,
};

using TeardownStep = void (*)();

// A step that carries its own context: the registrant owns the link (in
// static storage, trivially destructible) and `run` receives it back, so a
// stage takes any number of them. Linked in by registerTeardown.
struct TeardownLink {
  void (*run)(TeardownLink* link);
  TeardownLink* next;  // written by registerTeardown
};

// Registers `step` for `stage`. Thread-safe. Returns false when the stage
// has no room left (a fixed number of plain steps each).
bool registerTeardown(TeardownStage stage, TeardownStep step);
// Registers `link` (not null, not yet registered) for `stage`. Thread-safe;
// never fails.
void registerTeardown(TeardownStage stage, TeardownLink* link);

// Runs every registered step once, in order; later calls do nothing. Called
// by the unload hook; exposed for tests of the static build.
void runTeardown();

}  // namespace ryx::module

#endif  // RYXTEXT_CORE_MODULE_H_
