// KurvoUpdater: started by Kurvo as it ends after a downloaded update, or as it starts after an
// install was cut short, with the program folder as its argument. Installs the pending update
// and starts Kurvo again; it has no window, so what fails goes to standard error, and a failure
// to start Kurvo ends it with exit status 1.
#include "Updater.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    const int starter = static_cast<int>(getppid());
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::string folder = kurvo::updater::ProgramFolder(words);
    kurvo::updater::WaitForStarter(starter, kurvo::updater::kStarterWait);
    for (const std::string& problem : kurvo::updater::InstallUpdate(folder))
        std::fprintf(stderr, "KurvoUpdater: %s\n", problem.c_str());
    if (const int error = kurvo::updater::StartKurvo(folder)) {
        std::fprintf(stderr, "KurvoUpdater: cannot start %sKurvo.exe: %d - %s\n", folder.c_str(),
                     error, std::strerror(error));
        return 1;
    }
    return 0;
}
