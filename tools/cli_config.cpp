// kurvo-cli config IN OUT: the settings file as one run of the program sees it, start-up to exit.
#include "Cli.h"
#include "core/VbError.h"
#include "settings/mdlXML.h"

#include <iostream>

namespace kurvo::cli {

// A failed read is reported and the run goes on with what was read, as start-up does; the exit
// code then says that OUT holds defaults for the rest.
int Config(const Args& args) {
    if (args.size() != 2) return Fail("usage: kurvo-cli config IN OUT");
    Field field;
    field.SetDefaultBounds();
    int result = 0;
    try {
        LoadConfig(field, args[0]);
    } catch (const VbError& e) {
        std::cerr << "kurvo-cli: " << args[0] << ": error " << e.Number << " in " << e.Source
                  << ": " << e.Description << '\n';
        result = 1;
    }
    try {
        SaveConfig(field, args[1]);
    } catch (const VbError& e) {
        return Fail(e.Description);
    }
    return result;
}

} // namespace kurvo::cli
