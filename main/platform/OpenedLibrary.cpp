#include "platform/OpenedLibrary.h"

#include <dlfcn.h>

namespace kurvo {

OpenedLibrary::OpenedLibrary(const char* soname) : soname_(soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : soname_ + ": cannot be opened";
    }
}

void* OpenedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found && error_.empty()) error_ = soname_ + " has no function " + name;
    return found;
}

} // namespace kurvo
