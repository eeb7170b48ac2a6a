// Opening shared libraries on demand, through the dynamic loader.
#include "data/shared_library.h"

#include <dlfcn.h>

namespace quarvel::data {
namespace {

// Reading dlerror also clears it, so this gives the reason only once per failure.
std::string loader_reason() {
    const char* why = ::dlerror();
    return why ? why : "unknown reason";
}

}  // namespace

// RTLD_NOW resolves undefined functions here, so an unresolved one fails the constructor and not a
// later call.
SharedLibrary::SharedLibrary(const std::string& soname)
    : soname_(soname), handle_(::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw LibraryMissing("cannot load " + soname_ + ": " + loader_reason());
}

// The first dlerror call drops any older error, so the reason reported belongs to this lookup.
void* SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) {
        throw LibraryMissing("no " + std::string(name) + " in " + soname_ + ": " + loader_reason());
    }
    return address;
}

}  // namespace quarvel::data
